// SPDX-License-Identifier: GPL-3.0-or-later
// Repeated connect log lines from the peer, counted.
#include "peerlog.h"

#include "display.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto QUIET = std::chrono::seconds(1); // at most one line of a kind this often

std::string lastLine;   // the line logged last
Clock::time_point shown; // when it, or its count, went to the log
long held = 0;          // times it was asked for since then

void logHeld()
{
    if (held > 0)
        show_logLine(lastLine + " (" + std::to_string(held) + " times)");
    held = 0;
    shown = Clock::now();
}

} // namespace

void peerLog(const std::string &line)
{
    const bool recent = Clock::now() - shown < QUIET;
    if (line == lastLine && (recent || held > 0)) {
        ++held;
        if (!recent)
            logHeld();
        return;
    }
    logHeld();
    lastLine = line;
    show_logLine(line);
}

void peerLogTick()
{
    if (held > 0 && Clock::now() - shown >= QUIET)
        logHeld();
}
