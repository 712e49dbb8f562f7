// SPDX-License-Identifier: GPL-3.0-or-later
// The station's clock and its timers.
#include "clock.h"

#include "ports.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<StationTimer *> armed; // the armed timers, in no order; main thread
int64_t askedFor = CLOCK_NEVER;    // the wake-up last asked of the port; main thread

// Asks the port for a wake-up at the earliest armed timer, when it is not
// the one already asked for.
void askForWakeUp()
{
    int64_t next = CLOCK_NEVER;
    for (const StationTimer *t : armed)
        next = std::min(next, t->at);
    if (next == askedFor)
        return;
    askedFor = next;
    ports().clock->wakeAt(next);
}

// The earliest armed timer that is due by now, or nullptr.
StationTimer *dueTimer(int64_t now)
{
    StationTimer *first = nullptr;
    for (StationTimer *t : armed)
        if (t->at <= now && (!first || t->at < first->at))
            first = t;
    return first;
}

} // namespace

int64_t clock_now() { return ports().clock->now(); }

void clock_arm(StationTimer *t, int64_t delayUs, std::function<void()> fn)
{
    t->at = clock_now() + std::max<int64_t>(delayUs, 0);
    t->run = std::move(fn);
    if (!t->armed)
        armed.push_back(t);
    t->armed = true;
    askForWakeUp();
}

void clock_cancel(StationTimer *t)
{
    if (!t->armed)
        return;
    t->armed = false;
    std::erase(armed, t);
    askForWakeUp();
}

void clock_run()
{
    const int64_t now = clock_now();
    while (StationTimer *t = dueTimer(now)) {
        t->armed = false;
        std::erase(armed, t);
        const std::function<void()> fn = t->run; // the timer may be armed again from it
        fn();
    }
    askedFor = -1; // the front end's wake-up has passed: ask again
    askForWakeUp();
}

void clock_stop()
{
    for (StationTimer *t : armed)
        t->armed = false;
    armed.clear();
    askForWakeUp();
}
