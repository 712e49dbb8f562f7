// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's send box as the station writes it: the connect log, and
// the characters keyed from it.
//
// The connect log is lines inserted at the send box's insertion point: a
// text that begins with "\r\n" starts a new line; any other text continues
// the current one. Keyed characters are appended at the end.
//
// Thread context: any thread (the dialog layer moves the calls to the main
// thread).
#pragma once

#include <cstdint>
#include <string>

void connectLog(const std::string &text);
// Appends one keyed byte at the end of the send box.
void appendToSendBox(uint8_t ch);
// The text that shows one byte: empty for the zero byte, which shows nothing.
std::string charText(uint8_t ch);
