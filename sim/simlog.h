// SPDX-License-Identifier: GPL-3.0-or-later
// The byte log, the outputs' timeline and zarnsim's diagnostics.
//
// Byte log (--log FILE, or - for standard error): one line per byte received
// from or sent to the program, each written with one write() of its own:
//     <ms since start, 3 decimals> rx|tx <byte as two upper-case hex digits>
//     1234.567 rx 0F
// "rx" is a byte zarnsim received (the program sent it to the keyer), logged
// before the keyer acts on it; "tx" a byte zarnsim sends, logged just before
// it is written to the line. So a byte that anyone has seen on the line is
// already in the log. Lines are in the order the bytes moved.
//
// Outputs' timeline (--outputs FILE, or -): one line per change of one of the
// keyer's outputs, on the same clock and in the same time format, each with
// one write() of its own as the model makes the change:
//     <ms since start, 3 decimals> key|ptt|tune 0|1
//     1234.567 key 1
// The time is the one the change has on the keying clock (an element's
// boundary, the end of a PTT tail), not when the loop got to it.
//
// Diagnostics (unknown command bytes, a full buffer, bad control lines) are
// single lines on standard error beginning with "zarnsim: ".
#pragma once

#include "simclock.h"

#include <cstdint>
#include <string>

// Opens the byte log; false (with *error) when the file cannot be opened.
bool log_open(const std::string &path, std::string *error);
// Opens the outputs' timeline, the same way.
bool log_openOutputs(const std::string &path, std::string *error);
// Opens the signs' log (--signs FILE, or -), the same way: one line per
// paddle sign the keyer decodes, whether or not paddle echo is on, at the
// time the sign ended on the keying clock:
//     <ms since start, 3 decimals> sign <the character>
//     1234.567 sign K
bool log_openSigns(const std::string &path, std::string *error);
// Closes all three.
void log_close();
// Logs one byte; received is true for rx.
void log_byte(SimTime when, bool received, uint8_t byte);
// Logs that output (key, ptt, tune) is now on or off.
void log_output(SimTime when, const char *output, bool on);
// Logs a decoded paddle sign.
void log_sign(SimTime when, char sign);
// One diagnostic line on standard error.
void log_note(const std::string &text);
