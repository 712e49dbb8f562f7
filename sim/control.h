// SPDX-License-Identifier: GPL-3.0-or-later
// Control lines: what the operator does at the simulated keyer, and the
// question what state it is in. One line each, words separated by blanks:
//
//   paddle L | R | LR | -   the paddles now closed (L, R, both, none)
//   pot WPM                 the speed pot moves to WPM (0..255)
//   button N... | -         the pushbuttons now held: digits 1 to 4, or none
//   status                  answers one line "state name=value ...", the
//                           model brought up to now first
//
// An empty line does nothing. Anything else is a bad line: it changes
// nothing, and the caller reports it.
#pragma once

#include "model.h"
#include "pty.h"

#include <string>

// The terminal whose line settings the status line reports, and the name of
// the keyer's model (A, B or custom) it gives.
void ctl_init(const SimPty *pty, const std::string &modelName);
// Carries out one control line at now; bytes for the program go to *out and
// an answer, if any, to *reply. False for a bad line.
bool ctl_execute(const std::string &line, SimTime now, SimOut *out, std::string *reply);
