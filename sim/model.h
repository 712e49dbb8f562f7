// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated Zarn keyer: host mode and handshake, settings, status
// reports, speed pot, paddles and pushbuttons. Keying itself is in
// textkeying (the buffer) and paddlekeying (the paddles).
//
// Everything runs on the model's clock (SimTime) on one thread, the main
// loop: each entry point takes the current time, brings the keying up to it,
// and appends the bytes the keyer sends to *out, in order. The key, PTT and
// tune outputs are kept in outputs.h.
//
// The options' KeyerRules choose between the readings of the keyer's
// commands that keyers of the family differ in; all off is the first model.
// Where this header says "with rule", the rule changes what it says.
//
// What the keyer sends:
//   - the test byte after the echo test 00 04 xx (or a wrong one, or none);
//     the revision byte after the open command 00 02 (or none);
//   - while host mode is open (from 00 02 until 00 03):
//     status 0xC0 | bits whenever the bits change and after 15 (with
//         waitOnRequest, a status sent on its own never has the wait bit):
//         0x01 flow stop: set once more than xoffHigh bytes are buffered,
//              cleared once fewer than xoffLow are
//         0x02 break-in: a paddle was touched while text was being sent or
//              waited (the buffer is dropped); until the paddle sign ends
//         0x04 busy: a sign, gap, space or wait of the text, a paddle sign, tune
//         0x10 wait: a buffered wait is running
//     speed pot 0x80 | offset after 07 and when the pot moves, the offset
//         being the pot's WPM minus minwpm, clamped to 0..63;
//     echo of each keyed character while modereg bit 0x04 is set, and of
//         each paddle sign while bit 0x40 is set;
//     paddle state 0xDC | bits (0x02 L, 0x01 R) after 00 0F when the
//         paddles change (with noPaddleReports never; with reportArg 00 0F
//         takes one argument byte, and is given up after 5 s without it);
//     in Zarn2 mode (00 0B), pushbuttons as 0xC8 | buttons (0x01, 0x02,
//         0x04, 0x10 for buttons 1 to 4); a release sends 0xC8 and then the
//         current status byte again when any of its bits is set.
#pragma once

#include "options.h"
#include "simclock.h"

#include <cstdint>
#include <string>
#include <vector>

using SimOut = std::vector<uint8_t>; // bytes for the program, in order

// Paddle bits as the keyer reports them.
enum : int {
    REPORT_R = 0x01,
    REPORT_L = 0x02,
};

void model_init(const SimOptions &opts);
// The program opened the line (with startDelayMs): the keyer restarts as at
// power-on, keeping its settings, and drops the bytes it receives for
// startDelayMs.
void model_restart(SimTime now, SimOut *out);
// One byte from the program.
void model_receive(uint8_t byte, SimTime now, SimOut *out);
// Runs the keying up to now.
void model_advance(SimTime now, SimOut *out);
// When model_advance has something to do next; SIM_NEVER when nothing.
SimTime model_nextEvent();
// The operator's paddles: REPORT_L | REPORT_R, 0 for none.
void model_setPaddles(int paddles, SimTime now, SimOut *out);
// The speed pot moves to wpm.
void model_setPot(int wpm, SimTime now, SimOut *out);
// The pushbuttons held: bit n-1 for button n (1 to 4), 0 for none.
void model_setButtons(int buttons, SimTime now, SimOut *out);
// True between the open and the close command.
bool model_hostOpen();
// The state as "name=value" words for the status control line.
std::string model_describe();
