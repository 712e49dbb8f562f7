// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted operator on an iambic keyer's paddles: for a text at a speed,
// the paddle states and when each begins, so that the keyer keys every
// element of every sign as the text has it. Each change falls in the middle
// of an element, or half a dit after a sign's end for the next sign's first
// element (letter gap three and a half dits) and seven dits after the last
// element for a word's: as far from the keyer's decisions as the speed
// allows. With squeeze, both paddles are held wherever the elements
// alternate (the keyer alternates them); without, one paddle per element.
//
// Thread context: any thread; pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum : uint8_t {
    OPERATOR_DIT = 0x02, // the left paddle, as zarnsim's "paddle L"
    OPERATOR_DAH = 0x01, // the right paddle, "paddle R"
};

struct PaddleStep {
    double atMs;   // from the script's start
    uint8_t state; // OPERATOR_* bits
};

// The steps for text (letters, digits, single spaces) at wpm.
std::vector<PaddleStep> paddlescript_steps(const std::string &text, int wpm, bool squeeze);
// The control line that sets state: "paddle L", "paddle R", "paddle LR", "paddle -".
std::string paddlescript_line(uint8_t state);
