// SPDX-License-Identifier: GPL-3.0-or-later
// Morse signs and their timing.
//
// Timing is the standard one, set by the word PARIS (50 dit lengths): a dit
// lasts 1200/WPM ms, a dah three dits, one dit between the elements of a
// sign, three between signs, seven between words.
#pragma once

#include "simclock.h"

#include <cstdint>
#include <string>

// The sign of a character as dots and dashes (".-" for A), lower case as upper
// case; nullptr for a space or a character without a sign.
const char *morse_sign(uint8_t ch);
// Length of an element in dits: 1 for a dit '.', 3 for a dah '-'.
int morse_elementDits(char element);
// The character whose sign this is, 0 when none.
char morse_decode(const std::string &sign);
// Length of one dit at wpm words per minute (at least 1 WPM).
SimTime morse_ditTime(int wpm);
