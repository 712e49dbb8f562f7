// SPDX-License-Identifier: GPL-3.0-or-later
// What the keyer reports on its own: the speed pot, the paddles (state,
// keyed signs, break-in) and the pushbuttons.
#include "simkeyer.h"

#include <gtest/gtest.h>

namespace {

struct PotCase {
    const char *name;
    Bytes setup; // commands before the pot moves
    int potWpm;  // where the pot stands
    uint8_t answer;
};

// Test names show the row's name, not its bytes.
void PrintTo(const PotCase &row, std::ostream *os) { *os << row.name; }

class PotRequest : public ::testing::TestWithParam<PotCase> {};

// 07 is answered with 0x80 | (pot - minwpm), the offset clamped to 0..63.
TEST_P(PotRequest, AnswersOffsetFromMinimum)
{
    const PotCase &c = GetParam();
    SimKeyer k;
    ASSERT_TRUE(k.start());
    ASSERT_TRUE(k.openHost());
    if (!c.setup.empty())
        k.send(c.setup);
    k.control("pot " + std::to_string(c.potWpm));
    k.state();        // the pot has moved
    k.collect(50);    // and reported itself
    k.send({0x07});
    EXPECT_EQ(hexText(k.collect(300)), hexText({c.answer}));
}

INSTANTIATE_TEST_SUITE_P(
    Zarnsim, PotRequest,
    ::testing::Values(PotCase{"FirstStartRange", {}, 20, 0x8F},       // minwpm 5: offset 15
                      PotCase{"AtMinimum", {}, 5, 0x80},
                      PotCase{"BelowMinimum", {}, 3, 0x80},
                      PotCase{"ClampedAt63", {}, 99, 0xBF},
                      PotCase{"AfterPotSetup", {0x05, 10, 25, 0xFF}, 35, 0x99},  // offset 25
                      PotCase{"AfterLoad",
                              {0x0F, 0x00, 0x10, 0x05, 0x32, 0x00, 0x00, 30, 0x14, 0x00, 0x00, 0x00, 0x32, 0x32, 0x00,
                               0xFF},
                              40, 0x8A}), // minwpm 30: offset 10
    [](const ::testing::TestParamInfo<PotCase> &row) { return std::string(row.param.name); });

// A pot that moves reports itself, once per new value, and only in host mode.
TEST(ZarnsimPot, MovingPotReports)
{
    SimKeyer k;
    ASSERT_TRUE(k.start({"--pot", "20"}));
    k.control("pot 25");
    k.state();
    ASSERT_TRUE(k.openHost());
    EXPECT_EQ(hexText(k.collect(100)), "");
    k.control("pot 30"); // offset 25
    EXPECT_EQ(hexText(k.read(1, 1000)), "99");
    k.control("pot 30");
    k.control("pot 31");
    EXPECT_EQ(hexText(k.read(1, 1000)), "9A");
    EXPECT_EQ(k.stateValue("pot"), "31");
}

// Paddle-state bytes after 00 0F: 0xDC | L 0x02 | R 0x01, on every change;
// none after 00 10.
TEST(ZarnsimPaddles, StateReportsOnlyWhenOn)
{
    SimKeyer k;
    ASSERT_TRUE(k.start());
    ASSERT_TRUE(k.openHostWith(0x00, 60));
    k.control("paddle L");
    k.control("paddle -");
    k.state();
    EXPECT_EQ(hexText(onlyKind(k.readUntilIdle(), isPaddleByte)), "");

    k.send({0x00, 0x0F});
    Bytes got;
    for (const char *p : {"L", "LR", "R", "R", "-"}) {
        k.control(std::string("paddle ") + p);
        k.state();
    }
    got = k.readUntilIdle();
    EXPECT_EQ(hexText(onlyKind(got, isPaddleByte)), "DE DF DD DC");

    k.send({0x00, 0x10});
    k.control("paddle L");
    k.control("paddle -");
    k.state();
    EXPECT_EQ(hexText(onlyKind(k.readUntilIdle(), isPaddleByte)), "");
}

struct SignCase {
    const char *name;
    uint8_t modereg; // paddle echo 0x40, swap 0x08
    const char *touch;
    const char *echo;
};

// Test names show the row's name, not its bytes.
void PrintTo(const SignCase &row, std::ostream *os) { *os << row.name; }

class PaddleSign : public ::testing::TestWithParam<SignCase> {};

// A quick touch keys a whole element; both paddles give dit then dah. With
// paddle echo the decoded sign comes back, then busy ends.
TEST_P(PaddleSign, TouchKeysAndEchoesSign)
{
    const SignCase &c = GetParam();
    SimKeyer k;
    ASSERT_TRUE(k.start());
    ASSERT_TRUE(k.openHostWith(c.modereg, 60));
    k.control(std::string("paddle ") + c.touch);
    k.control("paddle -");
    const Bytes got = k.readUntilIdle();
    EXPECT_EQ(hexText(got), "C4 " + (*c.echo ? hexText(bytesOf(c.echo)) + " " : "") + "C0");
}

INSTANTIATE_TEST_SUITE_P(Zarnsim, PaddleSign,
                         ::testing::Values(SignCase{"LeftIsDit", 0x40, "L", "E"},
                                           SignCase{"RightIsDah", 0x40, "R", "T"},
                                           SignCase{"BothDitThenDah", 0x40, "LR", "A"},
                                           SignCase{"SwappedLeftIsDah", 0x48, "L", "T"},
                                           SignCase{"NoPaddleEcho", 0x04, "L", ""}),
                         [](const ::testing::TestParamInfo<SignCase> &row) { return std::string(row.param.name); });

// The host's software paddle (14) keys like the paddles but is not reported
// as paddle state.
TEST(ZarnsimPaddles, SoftwarePaddleKeysWithoutReport)
{
    SimKeyer k;
    ASSERT_TRUE(k.start());
    ASSERT_TRUE(k.openHostWith(0x40, 60));
    k.send({0x00, 0x0F, 0x14, 0x01}); // reports on; software paddle R
    k.send({0x14, 0x00});
    EXPECT_EQ(hexText(k.readUntilIdle()), hexText({0xC4, 'T', 0xC0}));
    EXPECT_EQ(k.stateValue("soft"), "-");
}

// Touching a paddle while text is sent is a break-in: status with 0x02, the
// buffer is dropped, no more text is keyed, and the break-in ends with the
// paddle sign.
TEST(ZarnsimPaddles, BreakInDropsText)
{
    SimKeyer k;
    ASSERT_TRUE(k.start());
    ASSERT_TRUE(k.openHostWith(0x04, 20));
    k.send(bytesOf("PARIS PARIS PARIS"));
    EXPECT_EQ(hexText(k.read(2, 2000)), hexText({0xC4, 'P'}));
    k.control("paddle R");
    k.control("paddle -");
    const Bytes got = k.readUntilIdle();
    EXPECT_EQ(hexText(got), "C6 C0");
    EXPECT_EQ(k.stateValue("buffer"), "0");
    EXPECT_EQ(hexText(k.collect(500)), "");
}

// A paddle touched while nothing is sent is no break-in.
TEST(ZarnsimPaddles, NoBreakInWhenIdle)
{
    SimKeyer k;
    ASSERT_TRUE(k.start());
    ASSERT_TRUE(k.openHostWith(0x04, 60));
    k.control("paddle L");
    k.control("paddle -");
    EXPECT_EQ(hexText(k.readUntilIdle()), "C4 C0");
}

struct ButtonStep {
    const char *control;
    const char *bytes;
};

// In Zarn2 mode each change of the pushbuttons is a status byte with 0x08 and
// the buttons held (0x01, 0x02, 0x04, 0x10 for 1 to 4); a release is 0x08 alone.
TEST(ZarnsimButtons, Zarn2ReportsButtons)
{
    SimKeyer k;
    ASSERT_TRUE(k.start({"--revision", "22"}));
    ASSERT_TRUE(k.openHost());
    k.send({0x00, 0x0B});
    const ButtonStep steps[] = {
        {"button 1", "C9"}, {"button -", "C8"}, {"button 2", "CA"}, {"button 3", "CC"},
        {"button 4", "D8"}, {"button 12", "CB"}, {"button 12", ""}, {"button -", "C8"},
    };
    for (const ButtonStep &s : steps) {
        SCOPED_TRACE(s.control);
        k.control(s.control);
        k.state();
        EXPECT_EQ(hexText(k.collect(50)), s.bytes);
    }
}

// A release while the keyer is busy repeats the status, which the button
// report displaced in the host's view.
TEST(ZarnsimButtons, ReleaseRepeatsBusyStatus)
{
    SimKeyer k;
    ASSERT_TRUE(k.start());
    ASSERT_TRUE(k.openHost());
    k.send({0x00, 0x0B, 0x0B, 0x01}); // Zarn2, tune
    EXPECT_EQ(hexText(k.read(1, 1000)), "C4");
    k.control("button 1");
    k.control("button -");
    k.state();
    EXPECT_EQ(hexText(k.collect(100)), "C9 C8 C4");
}

// In Zarn1 mode the buttons are not reported.
TEST(ZarnsimButtons, Zarn1ReportsNothing)
{
    SimKeyer k;
    ASSERT_TRUE(k.start());
    ASSERT_TRUE(k.openHost());
    k.send({0x00, 0x0B, 0x00, 0x0A}); // Zarn2, back to Zarn1
    k.control("button 1");
    k.control("button -");
    k.state();
    EXPECT_EQ(hexText(k.collect(100)), "");
}

} // namespace
