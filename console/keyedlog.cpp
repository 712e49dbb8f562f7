// SPDX-License-Identifier: GPL-3.0-or-later
// The keyed log.
#include "keyedlog.h"

#include "platform/paths.h"

#include <ctime>
#include <fstream>

namespace {

constexpr size_t LINE_MOST = 200; // characters of a sent line before it is written

// A line being put together, with the time of its first text.
struct Line {
    std::string text;
    std::time_t since = 0;
    bool open = false;    // it has begun
    bool touched = false; // text came since the last tick
};

bool on = false; // the log is kept
Line sentLine;   // keyed text
Line logLine;    // connect log text

std::string utcTime(std::time_t t)
{
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%SZ", &tm);
    return text;
}

// Appends one line to the file; the file is opened for each line, so that
// it can be moved away or removed while the station runs.
void writeLine(std::time_t when, const char *what, const std::string &text)
{
    std::ofstream(keyedlog_path(), std::ios::app) << utcTime(when) << ' ' << what << ": " << text << '\n';
}

void begin(Line *l)
{
    if (l->open)
        return;
    l->open = true;
    l->since = std::time(nullptr);
}

void end(Line *l, const char *what)
{
    if (l->open && !l->text.empty())
        writeLine(l->since, what, l->text);
    *l = Line{};
}

void endSent() { end(&sentLine, "sent"); }
void endLog() { end(&logLine, "log"); }

} // namespace

std::string keyedlog_path() { return paths_configDir() + "/keyed.log"; }

void keyedlog_setOn(bool keep)
{
    keyedlog_flush();
    on = keep;
}

bool keyedlog_isOn() { return on; }

void keyedlog_sent(const std::string &text)
{
    if (!on || text.empty())
        return;
    endLog();
    begin(&sentLine);
    sentLine.text += text;
    sentLine.touched = true;
    if (sentLine.text.size() >= LINE_MOST)
        endSent();
}

void keyedlog_unsent(int count)
{
    if (!on || count <= 0)
        return;
    const size_t n = static_cast<size_t>(count);
    if (sentLine.open && sentLine.text.size() >= n) {
        sentLine.text.resize(sentLine.text.size() - n);
        return;
    }
    endSent();
    writeLine(std::time(nullptr), "took back", std::to_string(count) + (count == 1 ? " character" : " characters"));
}

void keyedlog_logText(const std::string &text)
{
    if (!on)
        return;
    endSent();
    for (size_t at = 0; at <= text.size();) {
        const size_t lineEnd = text.find("\r\n", at);
        const std::string piece = text.substr(at, lineEnd == std::string::npos ? std::string::npos : lineEnd - at);
        if (!piece.empty()) {
            begin(&logLine);
            logLine.text += piece;
            logLine.touched = true;
        }
        if (lineEnd == std::string::npos)
            break;
        endLog();
        at = lineEnd + 2;
    }
}

void keyedlog_tick()
{
    for (Line *l : {&sentLine, &logLine}) {
        if (l->open && !l->touched)
            end(l, l == &sentLine ? "sent" : "log");
        l->touched = false;
    }
}

void keyedlog_flush()
{
    endLog();
    endSent();
}
