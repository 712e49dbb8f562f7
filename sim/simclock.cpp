// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator's clock.
#include "simclock.h"

#include <chrono>

static std::chrono::steady_clock::time_point clockZero; // the start of zarnsim, time 0 of the log

void clock_start() { clockZero = std::chrono::steady_clock::now(); }

SimTime clock_now()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - clockZero).count();
}
