// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator's clock: microseconds on the monotonic clock since zarnsim
// started. Every time in the model and in the byte log is on this clock.
#pragma once

#include <cstdint>
#include <limits>

using SimTime = int64_t; // microseconds since clock_start()

constexpr SimTime SIM_NEVER = std::numeric_limits<SimTime>::max(); // no event pending

// Sets the clock's zero to now. Called once, first thing in main().
void clock_start();
SimTime clock_now();
