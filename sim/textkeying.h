// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer's text buffer and the keying of what it holds.
//
// Text characters and buffered commands queue in arrival order and are
// worked off one at a time on the model's clock:
//   - a character with a Morse sign keys its sign element by element (the
//     key output down for each dit or dah, up for the dit between them), then
//     three dits of gap; it counts as keyed (and is handed back for the echo)
//     when its last element ends, or with echoAfterGap when its gap ends;
//   - a space is four dits of silence (with the gap before it, seven);
//   - a character without a sign takes no time and is handed back at once;
//   - 1B c1 c2 keys c1 and c2 as one sign (one dit between them);
//   - 1A n waits n seconds; 18 sets the PTT output; 19 sets the key output,
//     or with timedKey holds it down for n seconds (00: 1 ms) while the
//     buffer waits; 1C n keys at n WPM until 1E; 1D n is recorded only; 1F
//     does nothing.
// A character is taken out of the buffer when its keying starts. The key
// and PTT outputs are set through outputs.h at their times on the keying clock.
//
// Module state; one caller, the model (main loop).
#pragma once

#include "command.h"
#include "simclock.h"

#include <string>

// Where keyers differ in working off the buffer; both off for the first model.
struct TextRules {
    bool timedKey = false;     // 19 nn is a key-down of nn seconds, not a latch
    bool echoAfterGap = false; // a character is echoed at the end of its letter gap
};

void text_setRules(const TextRules &rules);
// Sets the capacity and empties everything, the PTT and key outputs of 18
// and 19 included (at now). At start and when host mode opens or closes.
void text_reset(int capacity, SimTime now);
// Queues a character (Text) or a buffered command. False, and nothing is
// queued, when it does not fit into the buffer.
bool text_push(const SimCommand &cmd);
// Bytes waiting in the buffer: one per character, one per command byte and
// argument.
int text_bytes();
// Takes back the most recently queued entry; false when none waits.
bool text_backspace();
// Stops keying at now (an element in progress is cut there) and drops
// everything queued; the buffered speed ends. The outputs of 18 and 19 stay,
// a timed key-down too (it ends at its time).
void text_clear(SimTime now);
// Lets go of the outputs of 18 and 19 at now; a timed key-down ends.
void text_release(SimTime now);
// The buffered speed in force ends now (1E acted on when it arrives).
void text_cancelSpeed();
// Runs the keying up to now. baseWpm is the speed when no buffered speed is
// in force; while hold is true no new entry is started. Characters keyed in
// this step are appended to *keyed.
void text_advance(SimTime now, int baseWpm, bool hold, std::string *keyed);
// When text_advance has something to do next; SIM_NEVER when nothing.
SimTime text_nextEvent();
bool text_busy();    // a sign, space, gap, wait or timed key-down is in progress
bool text_waiting(); // a buffered wait is in progress
bool text_pending(); // busy, or anything queued
// For the status line: what is in progress, PTT and key output, buffered speed.
std::string text_describe();
