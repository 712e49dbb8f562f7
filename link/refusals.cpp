// SPDX-License-Identifier: GPL-3.0-or-later
// Refused connections, folded for the connect log.
#include "refusals.h"

#include "netsock.h"

namespace {

constexpr auto QUIET = std::chrono::seconds(1); // at most one line this often, after the first

std::string timesText(long n) { return n == 1 ? "" : " (" + std::to_string(n) + " times)"; }

// One line for everything held; nothing is held after it.
std::string summary(RefusalLog *log)
{
    std::string line;
    if (log->held.size() == 1) {
        const auto &[addr, h] = *log->held.begin();
        line = "\r\nRefused " + net_dotted(addr) + ": " + h.why + timesText(h.count);
    } else {
        auto most = log->held.begin();
        for (auto it = log->held.begin(); it != log->held.end(); ++it)
            if (it->second.count > most->second.count)
                most = it;
        if (most->second.count == 1)
            most = log->held.find(log->lastAddr);
        line = "\r\nRefused " + std::to_string(log->heldTotal) + " connections from " + std::to_string(log->held.size()) +
               " addresses, " +
               (most->second.count == 1 ? "once each, the last from " + net_dotted(most->first)
                                        : "most often " + net_dotted(most->first) + timesText(most->second.count)) +
               ": " + most->second.why;
    }
    log->held.clear();
    log->heldTotal = 0;
    return line;
}

bool lineRecent(const RefusalLog &log, RefusalLog::Clock::time_point now) { return log.lineMade && now - log.lastLine < QUIET; }

} // namespace

std::string refusals_note(RefusalLog *log, uint32_t addr, const std::string &why, RefusalLog::Clock::time_point now)
{
    if (refusals_busy(*log, now)) {
        RefusalLog::Held &h = log->held[addr];
        ++h.count;
        h.why = why;
        ++log->heldTotal;
        log->lastAddr = addr;
        return refusals_due(log, now);
    }
    log->lineMade = true;
    log->lastLine = now;
    return "\r\nRefused " + net_dotted(addr) + ": " + why;
}

std::string refusals_due(RefusalLog *log, RefusalLog::Clock::time_point now)
{
    if (log->held.empty() || lineRecent(*log, now))
        return "";
    log->lastLine = now;
    return summary(log);
}

std::string refusals_flush(RefusalLog *log)
{
    const std::string line = log->held.empty() ? "" : summary(log);
    *log = RefusalLog();
    return line;
}

bool refusals_busy(const RefusalLog &log, RefusalLog::Clock::time_point now)
{
    return !log.held.empty() || lineRecent(log, now);
}
