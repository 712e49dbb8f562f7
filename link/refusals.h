// SPDX-License-Identifier: GPL-3.0-or-later
// Refused connections, folded for the connect log. A stranger opens
// connections as fast as it likes, and many strangers as fast again, so a
// refusal must not cost a line of its own: the first refusal after a quiet
// second gets its line at once; those after it are counted by address, and
// one line a second at most sums them up (with the next refusal, or at the
// heartbeat tick that finds the count a second old): the address and the
// reason when they all came from one address, else the number of addresses
// and the one refused most often (or the newest, when each was refused
// once) with its reason. Lines name addresses, never source ports, which
// change with every connection. The lines and their counts add up to every
// refusal.
//
// Names: refusals_*. A plain value that makes lines and logs nothing
// itself; its owner's thread (the link's: the main thread).
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

struct RefusalLog {
    using Clock = std::chrono::steady_clock;

    struct Held {
        long count = 0;  // refusals of the address since the last line
        std::string why; // the reason of the newest
    };
    std::map<uint32_t, Held> held; // refusals since the last line, by address
    long heldTotal = 0;            // their sum
    uint32_t lastAddr = 0;         // the address of the newest
    bool lineMade = false;         // a line was made since the reset
    Clock::time_point lastLine;    // ...and when the newest was
};

// The connection from addr (network byte order) was refused because of why,
// at now: the connect log line to write now ("\r\nRefused ..."), or "" when
// the refusal is counted for a later line.
std::string refusals_note(RefusalLog *log, uint32_t addr, const std::string &why, RefusalLog::Clock::time_point now);
// The line that sums up the refusals counted, once the last line is a
// second old at now; "" when none is due.
std::string refusals_due(RefusalLog *log, RefusalLog::Clock::time_point now);
// The line that sums up the refusals counted, at once (the server stops);
// "" when none is counted. The log starts afresh.
std::string refusals_flush(RefusalLog *log);
// True when a refusal came within the last second, or is counted still:
// the server is in a burst of them.
bool refusals_busy(const RefusalLog &log, RefusalLog::Clock::time_point now);
