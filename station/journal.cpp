// SPDX-License-Identifier: GPL-3.0-or-later
// The station's journal: plain lines on standard output.
#include "journal.h"

#include "platform/mainthread.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <string_view>

namespace {

std::atomic<bool> on{false};              // journal_start() was called; read on any thread
// Main thread only (the calls below move there):
std::string pending;                      // the connect log line under way
std::map<std::string, std::string> shown; // each state's last text, so a repeat is not written

// Control characters (a keyer's or a peer's bytes, a stray CR) become
// blanks, so that one event stays one line and no escape reaches the
// journal.
void writeLine(std::string_view text)
{
    std::string line;
    for (unsigned char c : text)
        line += (c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
    const size_t end = line.find_last_not_of(' ');
    if (end == std::string::npos)
        return; // nothing to say
    line.erase(end + 1);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void addLog(std::string_view rest)
{
    for (size_t cut; (cut = rest.find("\r\n")) != std::string_view::npos; rest.remove_prefix(cut + 2)) {
        pending += rest.substr(0, cut);
        journal_flush();
    }
    pending += rest;
}

void addState(const std::string &what, const std::string &text)
{
    auto [it, added] = shown.try_emplace(what, text);
    if (!added && it->second == text)
        return;
    it->second = text;
    journal_flush();
    writeLine(what + ": " + text);
}

} // namespace

void journal_start() { on = true; }

void journal_log(const std::string &text)
{
    if (on)
        mt_call([&] { addLog(text); });
}

void journal_state(const char *what, const std::string &text)
{
    if (on)
        mt_call([&] { addState(what, text); });
}

void journal_event(const std::string &line)
{
    if (!on)
        return;
    mt_call([&] {
        journal_flush();
        writeLine(line);
    });
}

void journal_flush()
{
    if (pending.empty())
        return;
    writeLine(pending);
    pending.clear();
}
