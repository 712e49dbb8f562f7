// SPDX-License-Identifier: GPL-3.0-or-later
// Keying text from the buffer: speed, echo, busy/wait status, flow stop,
// and the commands that act on the buffer.
#include "simkeyer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t kSerialEcho = 0x04; // mode register: echo every keyed character

long msSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

struct SpeedCase {
    const char *name;
    uint8_t speed;                 // the speed command's argument; 0 follows the pot
    const char *control;           // a control line before keying, or ""
    Bytes prefix;                  // buffered commands queued before the text
    long expectMs;                 // "PARIS " takes 50 dits
};

// Test names show the row's name, not its bytes.
void PrintTo(const SpeedCase &row, std::ostream *os) { *os << row.name; }

class KeyingSpeed : public ::testing::TestWithParam<SpeedCase> {};

// "PARIS " is fifty dits: its echo ends 50 * 1200 / WPM ms after the text
// arrives, with busy reported at the start and cleared at the end.
TEST_P(KeyingSpeed, ParisTakesFiftyDits)
{
    const SpeedCase &c = GetParam();
    SimKeyer k;
    ASSERT_TRUE(k.start());
    ASSERT_TRUE(k.openHostWith(kSerialEcho, c.speed));
    if (*c.control)
        k.control(c.control);
    k.collect(100); // a pot byte from the control line
    Bytes text = c.prefix;
    const Bytes paris = bytesOf("PARIS ");
    text.insert(text.end(), paris.begin(), paris.end());
    const auto start = Clock::now();
    k.send(text);
    const Bytes got = k.readThrough(' ', 10000);
    const long ms = msSince(start);
    EXPECT_EQ(hexText(onlyKind(got, isEchoByte)), hexText(paris));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), 0xC4) << hexText(got);
    EXPECT_NEAR(ms, c.expectMs, c.expectMs / 5) << hexText(got);
    EXPECT_EQ(hexText(k.read(1, 1000)), "C0"); // busy ends with the word space
}

INSTANTIATE_TEST_SUITE_P(
    Zarnsim, KeyingSpeed,
    ::testing::Values(SpeedCase{"SetSpeed20", 20, "", {}, 3000},
                      // Speed 0: the pot's position, here 40 WPM.
                      SpeedCase{"PotSpeed40", 0, "pot 40", {}, 1500},
                      // A buffered speed of 30 WPM outranks the set speed of 10.
                      SpeedCase{"BufferedSpeed30", 10, "", {0x1C, 30}, 2000}),
    [](const ::testing::TestParamInfo<SpeedCase> &row) { return std::string(row.param.name); });

// Without serial echo nothing but the status comes back.
TEST(ZarnsimKeying, NoEchoWithoutSerialEcho)
{
    SimKeyer k;
    ASSERT_TRUE(k.start());
    ASSERT_TRUE(k.openHostWith(0x00, 60));
    k.send(bytesOf("EE"));
    EXPECT_EQ(hexText(k.readUntilIdle(3000)), "C4 C0");
}

// Characters without a sign are echoed at once and take no time; lower case
// is keyed as upper case and echoed as sent; 1B merges two signs.
TEST(ZarnsimKeying, SignlessLowerCaseAndMerged)
{
    SimKeyer k;
    ASSERT_TRUE(k.start());
    ASSERT_TRUE(k.openHostWith(kSerialEcho, 60));
    k.send({'#', 'e', 0x1B, 'A', 'R', 'E'});
    const Bytes got = k.readUntilIdle(3000);
    EXPECT_EQ(hexText(got), hexText({'#', 0xC4, 'e', 'A', 'R', 'E', 0xC0}));
}

// Pause holds the text at a character boundary; backspace takes back the
// last queued character; resuming keys what is left.
TEST(ZarnsimKeying, PauseAndBackspace)
{
    SimKeyer k;
    ASSERT_TRUE(k.start());
    ASSERT_TRUE(k.openHostWith(kSerialEcho, 60));
    k.send({0x06, 0x01});
    k.send(bytesOf("TEN"));
    k.send({0x08}); // takes back the N
    EXPECT_EQ(hexText(k.collect(300)), "");
    EXPECT_EQ(k.stateValue("buffer"), "2");
    k.send({0x06, 0x00});
    const Bytes got = k.readUntilIdle(3000);
    EXPECT_EQ(hexText(got), hexText({0xC4, 'T', 'E', 0xC0}));
}

// Clear stops the keying at once and drops the buffer.
TEST(ZarnsimKeying, ClearStopsAtOnce)
{
    SimKeyer k;
    ASSERT_TRUE(k.start());
    ASSERT_TRUE(k.openHostWith(kSerialEcho, 20));
    k.send(bytesOf("PARIS PARIS"));
    EXPECT_EQ(hexText(k.read(2, 2000)), hexText({0xC4, 'P'}));
    k.send({0x0A});
    EXPECT_EQ(hexText(k.collect(1000)), "C0");
    EXPECT_EQ(k.stateValue("buffer"), "0");
}

// A buffered wait reports wait (with busy) for its seconds, then the text goes on.
TEST(ZarnsimKeying, BufferedWait)
{
    SimKeyer k;
    ASSERT_TRUE(k.start());
    ASSERT_TRUE(k.openHostWith(kSerialEcho, 60));
    const auto start = Clock::now();
    k.send({0x1A, 0x01, 'E'});
    EXPECT_EQ(hexText(k.read(1, 1000)), "D4");
    const Bytes got = k.readUntilIdle(5000);
    EXPECT_EQ(hexText(got), hexText({0xC4, 'E', 0xC0}));
    EXPECT_NEAR(msSince(start), 1000 + 4 * 20, 200); // the wait, then E and its gap
}

// Buffered PTT and key commands travel in order with the text.
TEST(ZarnsimKeying, BufferedOutputsInOrder)
{
    SimKeyer k;
    ASSERT_TRUE(k.start());
    ASSERT_TRUE(k.openHostWith(kSerialEcho, 60));
    k.send({0x06, 0x01, 0x18, 0x01, 0x19, 0x01, 'E', 0x19, 0x00});
    EXPECT_EQ(k.stateValue("buffer"), "7");
    EXPECT_EQ(k.stateValue("ptt"), "0");
    k.send({0x06, 0x00});
    k.readUntilIdle(3000);
    EXPECT_EQ(k.stateValue("ptt"), "1");
    EXPECT_EQ(k.stateValue("key"), "0");
}

// Tune keys down: busy until it ends.
TEST(ZarnsimKeying, TuneIsBusy)
{
    SimKeyer k;
    ASSERT_TRUE(k.start());
    ASSERT_TRUE(k.openHost());
    k.send({0x0B, 0x01});
    EXPECT_EQ(hexText(k.read(1, 1000)), "C4");
    k.send({0x0B, 0x00});
    EXPECT_EQ(hexText(k.read(1, 1000)), "C0");
}

// Flow stop: set once more than --xoff-high bytes wait, cleared once fewer
// than --xoff-low do.
TEST(ZarnsimKeying, FlowStopAboveHighClearsBelowLow)
{
    SimKeyer k;
    ASSERT_TRUE(k.start({"--xoff-high", "8", "--xoff-low", "4"}));
    ASSERT_TRUE(k.openHostWith(0x00, 60));
    k.send(bytesOf("EEEEEEEE")); // the first starts at once: 7 wait
    k.send(bytesOf("E"));        // 8 wait: not above the threshold yet
    EXPECT_EQ(hexText(k.collect(50)), "C4");
    k.send(bytesOf("E")); // 9 wait
    EXPECT_EQ(hexText(k.read(1, 1000)), "C5");
    // Each E takes four dits (80 ms at 60 WPM); the stop clears at 3 waiting.
    EXPECT_EQ(hexText(k.read(1, 2000)), "C4");
    EXPECT_LE(std::stoi(k.stateValue("buffer")), 3);
    EXPECT_EQ(hexText(k.readUntilIdle(2000)), "C0");
}

// A full buffer drops what does not fit and counts it.
TEST(ZarnsimKeying, FullBufferDrops)
{
    SimKeyer k;
    ASSERT_TRUE(k.start({"--buffer", "16", "--xoff-high", "8", "--xoff-low", "4"}));
    ASSERT_TRUE(k.openHost());
    k.send({0x06, 0x01});
    k.send(bytesOf("EEEEEEEEEEEEEEEEEEEE")); // 20
    EXPECT_EQ(hexText(k.read(1, 1000)), "C1");
    EXPECT_EQ(k.stateValue("buffer"), "16");
    EXPECT_EQ(k.stateValue("dropped"), "4");
}

} // namespace
