// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer's outputs as a transmitter would see them: the key line, the PTT
// line and tune, and their timeline (log_output).
//
// The key output is down while any of its sources holds it: an element of a
// text sign, an element of a paddle sign, tune, or the buffered key command.
// The PTT output is on while the buffered PTT command holds it; with a PTT
// tail it is also on while the key is down and for the tail's length after
// the key went up (a new key-down within the tail keeps it on).
//
// Every change is made at the time it has on the keying clock, which the
// callers give; they give their changes in time order, so the timeline's
// lines are in time order too. The changes of one time are written together
// once a later one comes, or at outputs_flush: an output that goes off and
// on again at one time has not changed.
//
// Module state; one caller, the model and its keying modules (main loop).
#pragma once

#include "simclock.h"

#include <string>

// What holds the key output down; bits.
enum : int {
    KEY_TEXT = 0x01,     // an element of a text sign
    KEY_PADDLE = 0x02,   // an element of a paddle sign
    KEY_TUNE = 0x04,     // tune
    KEY_BUFFERED = 0x08, // the buffered key command, latched or timed
};

// Everything off; a PTT tail of pttTailMs (0 for none). Writes the first
// line of each output, at time 0.
void outputs_init(int pttTailMs);
// source now holds the key down (or not) from when on.
void outputs_key(int source, bool down, SimTime when);
// The buffered PTT command's output, on or off, from when on.
void outputs_ptt(bool on, SimTime when);
// Tune on or off from when on; it holds the key down too.
void outputs_tune(bool on, SimTime when);
// Everything off at once, the PTT tail too (the keyer restarts).
void outputs_release(SimTime when);
// Ends a PTT tail that ran out by now.
void outputs_advance(SimTime now);
// Writes the changes not written yet. The model calls it once it has
// brought everything up to now.
void outputs_flush();
// When outputs_advance has something to do next; SIM_NEVER when nothing.
SimTime outputs_nextEvent();
// For the status line: "keyout=0/1 pttout=0/1", the outputs now.
std::string outputs_describe();
