// SPDX-License-Identifier: GPL-3.0-or-later
// The message token parser: texts as the sender hands them over (already in
// capitals) and the bytes and error boxes they turn into.
#include "fakeports.h"
#include "station/msgsender.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Feeds message texts to processMsg one character at a time and compares the bytes and error boxes
// that come out with a table of expected results. The parser keeps its place in a token between
// calls, and so from one text to the next: a table text has to end outside a token, or the
// following one would be read as its rest. The last test relies on that carry-over.
struct Parsed {
    std::vector<uint8_t> bytes;
    std::string boxes; // the message boxes shown, as the view port's fake records them
};

Parsed parse(const std::string &text)
{
    Parsed r;
    fakeports_take();
    for (unsigned char c : text) {
        // 0xEE marks outputs the parser did not set: left in cnt it fails the check below, and
        // left in ch2 it shows up among the bytes.
        uint8_t ch1 = c, ch2 = 0xEE, cnt = 0xEE;
        processMsg(ch1, &ch1, &ch2, &cnt);
        EXPECT_LE(cnt, 2);
        if (cnt >= 1)
            r.bytes.push_back(ch1);
        if (cnt == 2)
            r.bytes.push_back(ch2);
    }
    r.boxes = fakeports_text();
    return r;
}

const std::string mismatch = "msgbox Error: Message Token Mismatch\n";
const std::string badCmd = "msgbox Error: Bad Buf Msg Cmd\n";

struct Case {
    const char *name;
    const char *text;
    std::vector<uint8_t> bytes;
    std::string boxes;
};

// An argument is ten times the low four bits of its first character plus those of its second: "::"
// gives 10 * 10 + 10 = 110, and "5]" gives 5 * 10 + 13 = 63, after which A stands where the
// closing bracket is due.
const Case cases[] = {
    {"PlainTextAndWait", "CQ [W03]DE", {'C', 'Q', ' ', 0x1A, 0x03, 'D', 'E'}, ""},
    {"PttOnAndOff", "[P]TEST[N]", {0x18, 0x01, 'T', 'E', 'S', 'T', 0x18, 0x00}, ""},
    {"Merge", "[M]AR", {0x1B, 'A', 'R'}, ""},
    {"CancelSpeed", "[X]", {0x1E}, ""},
    {"KeyDownSpeedAndHighSpeed", "[K05][S20][H12]", {0x19, 5, 0x1C, 20, 0x1D, 12}, ""},
    {"ArgumentCharactersCountByTheirLowBits", "[S::]", {0x1C, 110}, ""},
    {"LargestArgumentDoesNotWrap", "[S??]", {0x1C, 165}, ""},
    {"ThreeDigitsEndInAMismatchAndKeyTheBracket", "[W123]", {0x1A, 12, ']'}, mismatch},
    {"OneDigitTakesTheBracketAsItsSecond", "[W5]A", {0x1A, 63}, mismatch},
    {"UnknownCommandWaitsForACommandLetter", "[Q]ABM]", {0x1B}, badCmd + badCmd + badCmd + badCmd},
    {"EmptyText", "", {}, ""},
};

class MessageParser : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() { fakeports_install(); }
};

TEST_P(MessageParser, TurnsTextIntoKeyerBytes)
{
    const Case &c = GetParam();
    Parsed r = parse(c.text);
    EXPECT_EQ(r.bytes, c.bytes);
    EXPECT_EQ(r.boxes, c.boxes);
}

INSTANTIATE_TEST_SUITE_P(Texts, MessageParser, ::testing::ValuesIn(cases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(MessageParserState, OutlivesARunStoppedInsideAToken)
{
    // The MessageParser suite's set-up does not cover this test, which may also run alone.
    fakeports_install();
    Parsed first = parse("[W0");
    EXPECT_EQ(first.bytes, std::vector<uint8_t>{0x1A});
    // The next run's first character becomes the token's second digit.
    Parsed next = parse("7]E");
    EXPECT_EQ(next.bytes, (std::vector<uint8_t>{7, 'E'}));
    EXPECT_EQ(next.boxes, "");
}

} // namespace
