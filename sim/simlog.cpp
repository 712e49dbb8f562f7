// SPDX-License-Identifier: GPL-3.0-or-later
// The byte log, the outputs' timeline and zarnsim's diagnostics.
#include "simlog.h"

#include "lines.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A log file: ours, standard error, or none.
struct LogFile {
    int fd = -1;      // where its lines go; -1 when it was not asked for
    bool own = false; // fd is our file (not standard error) and is closed at the end
};

} // namespace

static LogFile byteLog;    // --log
static LogFile outputsLog; // --outputs
static LogFile signsLog;   // --signs

static bool openLog(LogFile *log, const std::string &path, std::string *error)
{
    if (path == "-") {
        log->fd = STDERR_FILENO;
        return true;
    }
    log->fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (log->fd < 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    log->own = true;
    return true;
}

static void closeLog(LogFile *log)
{
    if (log->own)
        close(log->fd);
    *log = LogFile{};
}

// Writes one line "<when in ms, 3 decimals> <text>" with one write().
static void logLine(const LogFile &log, SimTime when, const char *text)
{
    if (log.fd < 0)
        return;
    char line[64];
    int n = std::snprintf(line, sizeof line, "%" PRId64 ".%03" PRId64 " %s\n", when / 1000, when % 1000, text);
    lines_write(log.fd, std::string(line, static_cast<size_t>(n)));
}

bool log_open(const std::string &path, std::string *error) { return openLog(&byteLog, path, error); }

bool log_openOutputs(const std::string &path, std::string *error) { return openLog(&outputsLog, path, error); }

bool log_openSigns(const std::string &path, std::string *error) { return openLog(&signsLog, path, error); }

void log_close()
{
    closeLog(&byteLog);
    closeLog(&outputsLog);
    closeLog(&signsLog);
}

void log_byte(SimTime when, bool received, uint8_t byte)
{
    char text[8];
    std::snprintf(text, sizeof text, "%s %02X", received ? "rx" : "tx", byte);
    logLine(byteLog, when, text);
}

void log_output(SimTime when, const char *output, bool on)
{
    char text[16];
    std::snprintf(text, sizeof text, "%s %d", output, on ? 1 : 0);
    logLine(outputsLog, when, text);
}

void log_sign(SimTime when, char sign)
{
    const char text[] = {'s', 'i', 'g', 'n', ' ', sign, 0};
    logLine(signsLog, when, text);
}

void log_note(const std::string &text) { lines_write(STDERR_FILENO, "zarnsim: " + text + "\n"); }
