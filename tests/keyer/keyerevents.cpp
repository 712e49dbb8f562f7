// SPDX-License-Identifier: GPL-3.0-or-later
// This test program's keyer event handler, installed at the program's start:
// records every event.
#include "keyerevents.h"

#include "keyer/zarnmgr.h"

#include <condition_variable>
#include <mutex>

namespace {
std::mutex eventsLock;                      // guards the two below
std::condition_variable eventsGrew;         // an event was recorded
std::vector<KeyerEvent> events;             // every event since the last clear
std::function<void(const KeyerEvent &)> eventHook; // the test's extra action, if any

void record(int lCmd, int lParam)
{
    std::function<void(const KeyerEvent &)> hook;
    {
        std::lock_guard<std::mutex> g(eventsLock);
        events.push_back({lCmd, lParam});
        hook = eventHook;
    }
    eventsGrew.notify_all();
    if (hook)
        hook({lCmd, lParam});
}

// The handler is in place before any test opens a keyer.
[[maybe_unused]] const bool installed = (zarn_setEventHandler(record), true);
} // namespace

std::ostream &operator<<(std::ostream &os, const KeyerEvent &e)
{
    return os << "{code " << e.code << ", param " << e.param << "}";
}

void events_clear()
{
    std::lock_guard<std::mutex> g(eventsLock);
    events.clear();
}

bool events_wait(size_t n, int timeoutMs)
{
    std::unique_lock<std::mutex> g(eventsLock);
    return eventsGrew.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return events.size() >= n; });
}

std::vector<KeyerEvent> events_all()
{
    std::lock_guard<std::mutex> g(eventsLock);
    return events;
}

void events_setHook(std::function<void(const KeyerEvent &)> hook)
{
    std::lock_guard<std::mutex> g(eventsLock);
    eventHook = std::move(hook);
}
