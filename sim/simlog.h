// SPDX-License-Identifier: GPL-3.0-or-later
// The byte log and zarnsim's diagnostics.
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
// Diagnostics (unknown command bytes, a full buffer, bad control lines) are
// single lines on standard error beginning with "zarnsim: ".
#pragma once

#include "simclock.h"

#include <cstdint>
#include <string>

// Opens the byte log; false (with *error) when the file cannot be opened.
bool log_open(const std::string &path, std::string *error);
void log_close();
// Logs one byte; received is true for rx.
void log_byte(SimTime when, bool received, uint8_t byte);
// One diagnostic line on standard error.
void log_note(const std::string &text);
