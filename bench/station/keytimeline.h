// SPDX-License-Identifier: GPL-3.0-or-later
// A keyer's key output as zarnsim's outputs' timeline gives it, read as
// Morse: its elements, the signs and word spaces their gaps make at a known
// speed, and how one timeline's elements stand against another's.
//
// Thread context: any thread; pure functions.
#pragma once

#include <string>
#include <vector>

struct KeyElement {
    double startMs;
    double lengthMs;
};

// The key-down intervals of a timeline file (--outputs), in order.
std::vector<KeyElement> keytimeline_read(const std::string &path);
// The text the elements key at a dit of ditMs: an element under two dits is
// a dit; a gap of two dits or more ends a sign, one of five or more is a
// word space. Unknown signs are '*'.
std::string keytimeline_text(const std::vector<KeyElement> &elements, double ditMs);
// Where each element starts after its sign's first, for signs cut as
// keytimeline_text cuts them: the element's offset within its sign.
std::vector<double> keytimeline_offsetsInSign(const std::vector<KeyElement> &elements, double ditMs);
// Levenshtein distance between a and b, over a's length: 0 for the same.
double keytimeline_charError(const std::string &expected, const std::string &got);
// The paddle signs of a signs' log (--signs), in order.
std::string keytimeline_signs(const std::string &path);
