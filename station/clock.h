// SPDX-License-Identifier: GPL-3.0-or-later
// The station's clock: the timers the station arms for itself (the
// heartbeat's tick, a connection's greeting, a retry), run on the time of
// the clock port (ports.h). The station tells the front end when it next
// wants to run (ClockPort::wakeAt); the front end's event loop calls
// clock_run() then, and the station runs every timer that is due and asks
// for the next wake-up. Nothing wakes the station but a timer that is due.
//
// A timer is a value the station keeps (one per purpose): armed, it runs
// its function once at its time, unless it is armed again (which moves it)
// or cancelled before. A repeating timer arms itself again from its
// function.
//
// Thread context: the main thread only (the front end's event loop); other
// threads hand their work to the main thread first (platform/mainthread.h).
#pragma once

#include <cstdint>
#include <functional>

struct StationTimer {
    int64_t at = 0;            // when it runs (clock port time); meaningful while armed
    bool armed = false;
    std::function<void()> run; // what it does
};

// The clock port's time now, in microseconds.
int64_t clock_now();
// Arms t to run fn once, delayUs from now (0: at the next clock_run).
void clock_arm(StationTimer *t, int64_t delayUs, std::function<void()> fn);
// The timer will not run (nothing when it is not armed).
void clock_cancel(StationTimer *t);
// Runs every armed timer that is due, earliest first, then asks the clock
// port for a wake-up at the next one (CLOCK_NEVER: none armed). A timer
// armed meanwhile runs at the next call.
void clock_run();
// Every timer is cancelled, and no wake-up asked for (the station stops).
void clock_stop();

// Milliseconds as the clock's microseconds.
constexpr int64_t clock_ms(int64_t ms) { return ms * 1000; }
