// SPDX-License-Identifier: GPL-3.0-or-later
// Keying from the paddles: an iambic keyer that turns paddle contacts into
// dits and dahs and decodes the sign they make.
//
// Touching a paddle while idle starts its element at once. A paddle touched
// during an element is remembered and keyed next even if it is let go before
// (so a quick touch of the dit paddle keys one dit, of both paddles a dit and
// a dah). With both held the elements alternate. After each element comes one
// dit of gap; when no paddle is held or remembered then, two more dits end the
// sign, which is decoded ("A" for ".-", nothing for an unknown sign). The
// key output (outputs.h) is down for each element, at its times on the
// keying clock.
//
// Module state; one caller, the model (main loop).
#pragma once

#include "simclock.h"

#include <string>

enum : int {
    PADDLE_DIT = 0x01, // the dit paddle is closed
    PADDLE_DAH = 0x02, // the dah paddle is closed
};

void paddle_reset();
// Ends the sign in progress at now, without decoding it (an element being
// keyed is cut there), and forgets the paddles touched; the paddles closed
// now count as newly closed at the next paddle_set.
void paddle_stop(SimTime now);
// The closed paddles (PADDLE_DIT | PADDLE_DAH) from now on.
void paddle_set(int closed, SimTime now, int wpm);
// Runs the keying up to now; a sign that ended is appended to *decoded.
void paddle_advance(SimTime now, int wpm, std::string *decoded);
SimTime paddle_nextEvent(); // SIM_NEVER when idle
bool paddle_busy();         // an element or a gap of a sign is in progress
