// SPDX-License-Identifier: GPL-3.0-or-later
// The send box's record of keyed text, connect log and line breaks, against
// a box played by a string: keyed text after a log line starts its own line,
// and a take-back removes exactly the newest keyed characters, wherever log
// text came after them.
#include "console/sendbox.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

enum Op { LOG, KEY, BACK, CLEAR };

struct Step {
    Op op;
    std::string text; // LOG, KEY: what is appended; BACK: as many characters as it has
};

struct RunsCase {
    const char *name;
    std::vector<Step> steps;
    std::string box; // the box's text afterwards
};

// The box as the main window's view keeps it.
std::string play(const std::vector<Step> &steps, int most)
{
    SendBoxRuns runs(most);
    std::string box;
    for (const Step &s : steps) {
        switch (s.op) {
        case LOG:
            box += s.text;
            runs.logged(s.text);
            break;
        case KEY:
            box += runs.beforeKeyed() + s.text;
            runs.keyed(s.text);
            break;
        case BACK: {
            const SendBoxRuns::Span span = runs.takeBack(static_cast<int>(s.text.size()));
            const size_t to = box.size() - static_cast<size_t>(span.after);
            box.erase(to - static_cast<size_t>(span.length), static_cast<size_t>(span.length));
            break;
        }
        case CLEAR:
            box.clear();
            runs.cleared();
            break;
        }
    }
    return box;
}

const RunsCase runsCases[] = {
    {"KeyedTextAfterALogLineStartsALine", {{LOG, "\r\nConnected"}, {KEY, "A"}, {KEY, "B"}}, "\r\nConnected\r\nAB"},
    {"KeyedTextAfterAnEndedLineStaysOnIt", {{LOG, "Log\r\n"}, {KEY, "A"}}, "Log\r\nA"},
    {"KeyedTextAtTheStartNeedsNoBreak", {{KEY, "CQ"}}, "CQ"},
    {"TakeBackPassesOverALogLineAfterIt", {{KEY, "AB"}, {LOG, "\r\nLog"}, {BACK, "B"}}, "A\r\nLog"},
    {"TakeBackTakesATokenWhole", {{KEY, "CQ "}, {KEY, "[W03]"}, {BACK, "[W03]"}}, "CQ "},
    {"TheLastKeyedCharacterTakesItsLineBreak", {{LOG, "L"}, {KEY, "A"}, {BACK, "A"}}, "L"},
    {"AndTheNextKeyedTextBreaksTheLineAgain", {{LOG, "L"}, {KEY, "A"}, {BACK, "A"}, {KEY, "B"}}, "L\r\nB"},
    {"NothingKeyedNothingTaken", {{LOG, "L"}, {BACK, "x"}}, "L"},
    {"KeyedTextOnBothSidesOfALogLine", {{KEY, "A"}, {LOG, "\r\nL"}, {KEY, "B"}, {BACK, "B"}, {BACK, "A"}}, "\r\nL"},
    {"ABreakBeforeLogTextAfterItStays", {{LOG, "L"}, {KEY, "A"}, {LOG, "\r\nM"}, {BACK, "A"}}, "L\r\n\r\nM"},
    {"AClearedBoxHasNothingToTakeBack", {{KEY, "A"}, {CLEAR, ""}, {BACK, "A"}}, ""},
    {"ATakeBackLongerThanTheRunTakesTheRun", {{LOG, "L\r\n"}, {KEY, "AB"}, {BACK, "XYZ"}}, "L\r\n"},
};

class SendBox : public ::testing::TestWithParam<RunsCase> {};

TEST_P(SendBox, KeepsKeyedTextApartFromTheLog)
{
    EXPECT_EQ(play(GetParam().steps, 1 << 14), GetParam().box);
}

INSTANTIATE_TEST_SUITE_P(Cases, SendBox, ::testing::ValuesIn(runsCases),
                         [](const auto &row) { return std::string(row.param.name); });

// The record keeps no more than the box's most characters: keyed text
// older than that is out of a take-back's reach, as it is out of the box.
TEST(SendBoxBound, ForgetsTextOlderThanTheBoxKeeps)
{
    const std::vector<Step> steps = {{KEY, "aaaa"}, {LOG, "bbbb\r\n"}, {KEY, "cccc"}, {BACK, "cccc"}, {BACK, "aaaa"}};
    EXPECT_EQ(play(steps, 10), "aaaabbbb\r\n");
    EXPECT_EQ(play(steps, 11), "bbbb\r\n"); // one more character kept: the first run too
}

} // namespace
