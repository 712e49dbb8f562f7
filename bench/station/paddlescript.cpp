// SPDX-License-Identifier: GPL-3.0-or-later
// The scripted operator.
#include "paddlescript.h"

#include "morse.h"

namespace {

uint8_t paddleOf(char element) { return element == '.' ? OPERATOR_DIT : OPERATOR_DAH; }

// What the paddles hold from the middle of element k of sign on: for the
// element after it, both where they alternate and squeeze is on, else its
// own paddle; none after the last.
uint8_t heldAfter(const std::string &sign, size_t k, bool squeeze)
{
    if (k + 1 == sign.size())
        return 0;
    if (squeeze && sign[k + 1] != sign[k])
        return OPERATOR_DIT | OPERATOR_DAH;
    return paddleOf(sign[k + 1]);
}

// The steps of one sign starting at t; the time its last element ends.
double keySign(const std::string &sign, double t, double dit, bool squeeze, std::vector<PaddleStep> *steps)
{
    steps->push_back({t, paddleOf(sign[0])});
    for (size_t k = 0; k < sign.size(); ++k) {
        const double length = morse_elementDits(sign[k]) * dit;
        const uint8_t held = heldAfter(sign, k, squeeze);
        if (held != steps->back().state)
            steps->push_back({t + length / 2, held});
        t += length;
        if (k + 1 < sign.size())
            t += dit;
    }
    return t;
}

} // namespace

std::vector<PaddleStep> paddlescript_steps(const std::string &text, int wpm, bool squeeze)
{
    const double dit = static_cast<double>(morse_ditTime(wpm)) / 1000;
    std::vector<PaddleStep> steps;
    double t = 0;
    bool word = false;
    for (char c : text) {
        if (c == ' ') {
            word = true;
            continue;
        }
        const char *sign = morse_sign(static_cast<uint8_t>(c));
        if (!sign)
            continue;
        if (!steps.empty())
            t += (word ? 7.0 : 3.5) * dit; // after the last element's end
        word = false;
        t = keySign(sign, t, dit, squeeze, &steps);
    }
    return steps;
}

std::string paddlescript_line(uint8_t state)
{
    switch (state) {
    case OPERATOR_DIT: return "paddle L";
    case OPERATOR_DAH: return "paddle R";
    case OPERATOR_DIT | OPERATOR_DAH: return "paddle LR";
    default: return "paddle -";
    }
}
