// SPDX-License-Identifier: GPL-3.0-or-later
// Units of queued text as the send box shows them: each buffered command as
// the message token that makes it, so that a Backspace, which takes back a
// unit and as many characters as it shows, takes exactly its token.
#include "keyer/zarnunit.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct ShownCase {
    const char *name;
    std::vector<uint8_t> bytes; // one unit's bytes, as the stream brings them
    const char *shown;
};

const ShownCase shownCases[] = {
    {"Letter", {'C'}, "C"},
    {"Space", {' '}, " "},
    {"PttOn", {0x18, 0x01}, "[P]"},
    {"PttOff", {0x18, 0x00}, "[N]"},
    {"KeyDown", {0x19, 0x05}, "[K05]"},
    {"WaitOfTwoSeconds", {0x1A, 0x02}, "[W02]"},
    {"WaitOfNone", {0x1A, 0x00}, "[W00]"}, // its zero argument takes a place too
    {"Speed", {0x1C, 25}, "[S25]"},
    {"SpeedOfThreeDigits", {0x1C, 150}, "[S150]"},
    {"HighSpeed", {0x1D, 40}, "[H40]"},
    {"SpeedCancel", {0x1E}, "[X]"},
    {"MergeWithItsTwoLetters", {0x1B, 'A', 'R'}, "[M]AR"},
    {"MergeOfAByteThatIsNoCharacter", {0x1B, 'A', 0x18}, "[M]A[18]"},
    {"NullCommand", {0x1F}, "[1F]"},
};

class UnitShown : public ::testing::TestWithParam<ShownCase> {};

// The unit is put together from its bytes, as every store of queued text
// does, and shows as its token; its shown length is that token's.
TEST_P(UnitShown, AsTheTokenThatMakesIt)
{
    const ShownCase &c = GetParam();
    ZarnUnitReader reader;
    ZarnUnit unit;
    for (size_t i = 0; i < c.bytes.size(); ++i) {
        const ZarnUnitStep step = zarnunit_feed(&reader, c.bytes[i], &unit);
        ASSERT_EQ(step, i + 1 == c.bytes.size() ? ZARN_UNIT_WHOLE : ZARN_UNIT_MORE) << "byte " << i;
    }
    EXPECT_EQ(zarnunit_shownText(unit), c.shown);
    EXPECT_EQ(zarnunit_shownLength(unit), static_cast<int>(std::string(c.shown).size()));
}

INSTANTIATE_TEST_SUITE_P(Units, UnitShown, ::testing::ValuesIn(shownCases),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
