// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer's text buffer and the keying of what it holds.
//
// Text characters and buffered commands queue in arrival order and are
// worked off one at a time on the model's clock:
//   - a character with a Morse sign keys its sign, then three dits of gap;
//     it counts as keyed (and is handed back for the echo) when its last
//     element ends;
//   - a space is four dits of silence (with the gap before it, seven);
//   - a character without a sign takes no time and is handed back at once;
//   - 1B c1 c2 keys c1 and c2 as one sign (one dit between them);
//   - 1A n waits n seconds; 18/19 set PTT/key output; 1C n keys at n WPM
//     until 1E; 1D n is recorded only; 1F does nothing.
// A character is taken out of the buffer when its keying starts.
//
// Module state; one caller, the model (main loop).
#pragma once

#include "command.h"
#include "simclock.h"

#include <string>

// Sets the capacity and empties everything. At start and when host mode
// opens or closes.
void text_reset(int capacity);
// Queues a character (Text) or a buffered command. False, and nothing is
// queued, when it does not fit into the buffer.
bool text_push(const SimCommand &cmd);
// Bytes waiting in the buffer: one per character, one per command byte and
// argument.
int text_bytes();
// Takes back the most recently queued entry; false when none waits.
bool text_backspace();
// Stops keying at once and drops everything queued; the buffered speed ends.
void text_clear();
// Runs the keying up to now. baseWpm is the speed when no buffered speed is
// in force; while hold is true no new entry is started. Characters keyed in
// this step are appended to *keyed.
void text_advance(SimTime now, int baseWpm, bool hold, std::string *keyed);
// When text_advance has something to do next; SIM_NEVER when nothing.
SimTime text_nextEvent();
bool text_busy();    // a sign, space, gap or wait is in progress
bool text_waiting(); // a buffered wait is in progress
bool text_pending(); // busy, or anything queued
// For the status line: what is in progress, PTT and key output, buffered speed.
std::string text_describe();
