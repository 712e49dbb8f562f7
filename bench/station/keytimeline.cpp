// SPDX-License-Identifier: GPL-3.0-or-later
// Key timelines read as Morse.
#include "keytimeline.h"

#include "morse.h"
#include "support/simoutputs.h"

#include <algorithm>
#include <fstream>

// Turns a log of timed key changes into key-down intervals, then measures their lengths and gaps
// against the caller's dit to rebuild text or offsets within signs. Both of those take their sign
// boundaries from gapBefore, so they cut one element list identically. The character error and the
// sign log reader work on their own, without elements.
std::vector<KeyElement> keytimeline_read(const std::string &path)
{
    std::vector<KeyElement> elements;
    std::ifstream in(path);
    double downAt = -1;
    for (std::string line; std::getline(in, line);) {
        OutputChange c;
        if (!simoutputs_parse(line, &c) || c.output != "key")
            continue;
        if (c.value == 1) {
            // A repeated 1 restarts the interval; a key still down at the end of the file yields
            // no element.
            downAt = c.ms;
        } else if (downAt >= 0) {
            elements.push_back({downAt, c.ms - downAt});
            downAt = -1;
        }
    }
    return elements;
}

namespace {

// Whether the gap before element i ends a sign (and how: a word space).
enum Gap { IN_SIGN, SIGN_GAP, WORD_GAP };
Gap gapBefore(const std::vector<KeyElement> &e, size_t i, double ditMs)
{
    // The first element opens a sign, which gives keytimeline_offsetsInSign its first signStart.
    if (i == 0)
        return SIGN_GAP;
    const double gap = e[i].startMs - (e[i - 1].startMs + e[i - 1].lengthMs);
    // With a dit of 48 ms, gaps from 96 ms end a sign and gaps from 240 ms make a word space.
    return gap >= 5 * ditMs ? WORD_GAP : gap >= 2 * ditMs ? SIGN_GAP : IN_SIGN;
}

} // namespace

std::string keytimeline_text(const std::vector<KeyElement> &elements, double ditMs)
{
    std::string text, sign;
    auto endSign = [&] {
        if (sign.empty())
            return;
        const char c = morse_decode(sign);
        text += c ? c : '*';
        sign.clear();
    };
    for (size_t i = 0; i < elements.size(); ++i) {
        const Gap g = gapBefore(elements, i, ditMs);
        // The sign must be flushed before the space is added, or the space would precede its
        // letter.
        if (g != IN_SIGN)
            endSign();
        if (g == WORD_GAP)
            text += ' ';
        sign += elements[i].lengthMs < 2 * ditMs ? '.' : '-';
    }
    // No gap follows the last sign, so it is flushed here.
    endSign();
    return text;
}

std::vector<double> keytimeline_offsetsInSign(const std::vector<KeyElement> &elements, double ditMs)
{
    std::vector<double> offsets;
    double signStart = 0;
    for (size_t i = 0; i < elements.size(); ++i) {
        if (gapBefore(elements, i, ditMs) != IN_SIGN)
            signStart = elements[i].startMs;
        offsets.push_back(elements[i].startMs - signStart);
    }
    return offsets;
}

double keytimeline_charError(const std::string &expected, const std::string &got)
{
    if (expected.empty())
        return got.empty() ? 0 : 1;
    // One row of the edit distance table: row[j] compares the expected prefix so far with got's
    // first j characters.
    std::vector<size_t> row(got.size() + 1);
    for (size_t j = 0; j <= got.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= expected.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= got.size(); ++j) {
            // Saved before the overwrite, as the next column needs it as its diagonal.
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (expected[i - 1] == got[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    // Can exceed 1: "E" against "TTT" gives 3.
    return static_cast<double>(row[got.size()]) / static_cast<double>(expected.size());
}

std::string keytimeline_signs(const std::string &path)
{
    std::string signs;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(" sign ");
        // The marker is six characters long, so this accepts exactly one character after it.
        if (at != std::string::npos && line.size() == at + 7)
            signs += line.back();
    }
    return signs;
}
