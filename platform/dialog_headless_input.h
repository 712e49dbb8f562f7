// SPDX-License-Identifier: GPL-3.0-or-later
// The headless backend's input: standard input cut into command lines, or
// the fixed lines of an unattended run, and the pause that "sleep" makes.
//
// A line ends at "\n" or "\r\n"; the last line needs no newline. A line
// longer than 64 KB (before its newline) is dropped with one error line; its
// bytes are never kept whole. Each byte read is looked at once.
//
// Thread context: the main thread.
#pragma once

#include <chrono>
#include <string>

using HlClock = std::chrono::steady_clock;

// Lines come from standard input unless hlin_useLines() says otherwise.

// The lines in commands are the whole input, from now on: nothing is read,
// and the input never ends.
void hlin_useLines(const std::string &commands);

// Takes the next whole line, when one has been read.
bool hlin_takeLine(std::string *line);
// The descriptor that more lines come from, or -1 when none will: the input
// is fixed, or standard input has ended.
int hlin_fd();
// Reads what hlin_fd() has; at its end, a last line without newline counts.
void hlin_read();
// Standard input has ended (lines read before its end may still wait).
bool hlin_ended();

// No line is taken for ms milliseconds from now.
void hlin_pause(int ms);
// When the pause ends (a time past when there is none).
HlClock::time_point hlin_pauseEnd();
bool hlin_paused();
