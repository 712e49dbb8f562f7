// SPDX-License-Identifier: GPL-3.0-or-later
// The outputs' timeline (--outputs): the key output element by element for
// text and paddles, tune, the PTT output with its tail, and the state words
// that give the outputs now. Durations are read from the timeline's own
// times, which are on the keying clock and so exact.
#include "watchedkeyer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <regex>
#include <thread>

namespace {

constexpr uint8_t kSerialEcho = 0x04; // mode register: echo every keyed character

// Every line has the format, times never go back, and the file begins with
// each output off at time 0.
void expectWellFormed(const std::string &path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "0.000 key 0");
    EXPECT_EQ(lines[1], "0.000 ptt 0");
    EXPECT_EQ(lines[2], "0.000 tune 0");
    const std::regex format(R"(^[0-9]+\.[0-9]{3} (key|ptt|tune) [01]$)");
    double last = 0;
    for (const std::string &l : lines) {
        SCOPED_TRACE(l);
        EXPECT_TRUE(std::regex_match(l, format));
        EXPECT_GE(std::stod(l), last);
        last = std::stod(l);
    }
}

struct PatternCase {
    const char *name;
    std::vector<std::string> args;
    Bytes send;          // after the open, serial echo on and speed 20
    const char *paddle;  // or a paddle touch ("" for none)
    const char *key;     // the key output's pattern (keyPattern)
    double pttTailMs;    // PTT follows the key and falls this long after it; -1: PTT stays off
};

// Test names show the row's name, not its bytes.
void PrintTo(const PatternCase &row, std::ostream *os) { *os << row.name; }

class OutputsPattern : public ::testing::TestWithParam<PatternCase> {};

// The key is down for each element and up between them, between signs and
// for spaces: a dit is 60 ms at 20 WPM, a dah 180, three dits between signs,
// seven between words. With a PTT tail, PTT rises with the first element
// and falls the tail after the last.
TEST_P(OutputsPattern, KeyAndPttFollowTheElements)
{
    const PatternCase &c = GetParam();
    WatchedKeyer w;
    ASSERT_TRUE(w.start(c.args));
    ASSERT_TRUE(w.keyer.openHostWith(kSerialEcho, 20));
    if (!c.send.empty())
        w.send(c.send);
    if (*c.paddle) {
        w.keyer.control(std::string("paddle ") + c.paddle);
        w.keyer.control("paddle -");
    }
    // Busy ends with the last gap, after the last element's lines are written.
    w.keyer.readUntilIdle(10000);
    const std::vector<OutputChange> key = w.outputs.of("key");
    EXPECT_EQ(keyPattern(key), c.key);
    ASSERT_GE(key.size(), 2u);
    if (c.pttTailMs < 0) {
        EXPECT_FALSE(w.outputs.roseAfter("ptt", 0));
    } else {
        ASSERT_TRUE(w.waitChanges("ptt", 2));
        const std::vector<OutputChange> ptt = w.outputs.of("ptt");
        ASSERT_EQ(ptt.size(), 3u);
        EXPECT_EQ(ptt[1].ms, key[1].ms) << "PTT rises with the first element";
        EXPECT_NEAR(ptt[2].ms - key.back().ms, c.pttTailMs, 0.001) << "and falls the tail after the last";
    }
    EXPECT_FALSE(w.outputs.roseAfter("tune", 0));
    expectWellFormed(w.dir / "outputs");
}

INSTANTIATE_TEST_SUITE_P(
    Zarnsim, OutputsPattern,
    ::testing::Values(PatternCase{"LetterA", {}, bytesOf("A"), "", "down 60, up 60, down 180, up", -1},
                      PatternCase{"TwoSignsThreeDitsApart", {}, bytesOf("EI"), "",
                                  "down 60, up 180, down 60, up 60, down 60, up", -1},
                      PatternCase{"WordSpaceSevenDits", {}, bytesOf("E T"), "", "down 60, up 420, down 180, up", -1},
                      PatternCase{"MergedSignOneDitApart", {}, {0x1B, 'E', 'T'}, "", "down 60, up 60, down 180, up",
                                  -1},
                      PatternCase{"SignlessTakesNoTime", {}, bytesOf("E#E"), "", "down 60, up 180, down 60, up", -1},
                      PatternCase{"PaddlesBothDitThenDah", {}, {}, "LR", "down 60, up 60, down 180, up", -1},
                      PatternCase{"LetterAWithPttTail", {"--ptt-tail", "230"}, bytesOf("A"), "",
                                  "down 60, up 60, down 180, up", 230},
                      PatternCase{"PaddleWithPttTail", {"--ptt-tail", "100"}, {}, "L", "down 60, up", 100},
                      PatternCase{"ModelB", kModelB, bytesOf("A"), "", "down 60, up 60, down 180, up", 230}),
    [](const ::testing::TestParamInfo<PatternCase> &row) { return std::string(row.param.name); });

// The signs' log (--signs) holds every paddle sign decoded, from the
// operator's paddles and the software paddle alike, with paddle echo off, at
// the time the sign ended: three dits after its last element.
TEST(ZarnsimSigns, EveryPaddleSignWithoutEcho)
{
    WatchedKeyer w;
    const std::string signs = w.dir / "signs";
    ASSERT_TRUE(w.start({"--signs", signs}));
    ASSERT_TRUE(w.keyer.openHostWith(kSerialEcho, 20));
    w.keyer.control("paddle LR");
    w.keyer.control("paddle -");
    const Bytes first = w.keyer.readUntilIdle(5000);
    const double aEnded = w.outputs.lastChange("key");
    ASSERT_TRUE(w.send({0x14, 0x01, 0x14, 0x00}));
    const Bytes second = w.keyer.readUntilIdle(5000);
    const double tEnded = w.outputs.lastChange("key");
    EXPECT_EQ(onlyKind(concat({first, second}), isEchoByte), Bytes{}) << "no paddle echo";
    std::ifstream in(signs);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    const std::regex format(R"(^([0-9]+\.[0-9]{3}) sign (.)$)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, format)) << lines[0];
    EXPECT_EQ(m[2], "A");
    EXPECT_NEAR(std::stod(m[1]) - aEnded, 180, 0.001);
    ASSERT_TRUE(std::regex_match(lines[1], m, format)) << lines[1];
    EXPECT_EQ(m[2], "T");
    EXPECT_NEAR(std::stod(m[1]) - tEnded, 180, 0.001);
}

// The buffered PTT is OR-ed with the tail: on from 18 01 before the first
// element, it stays on past the tail until 18 00 ends it.
TEST(ZarnsimOutputs, BufferedPttOrTail)
{
    WatchedKeyer w;
    ASSERT_TRUE(w.start({"--ptt-tail", "50"}));
    ASSERT_TRUE(w.keyer.openHostWith(kSerialEcho, 60));
    w.send({0x18, 0x01, 'E', 0x1A, 0x01, 0x18, 0x00, 'E'}); // PTT, E, a second's wait, PTT off, E
    w.keyer.readUntilIdle(5000);
    ASSERT_TRUE(w.waitChanges("ptt", 2));
    const std::vector<OutputChange> ptt = w.outputs.of("ptt");
    const std::vector<OutputChange> key = w.outputs.of("key");
    ASSERT_EQ(ptt.size(), 3u);
    ASSERT_EQ(key.size(), 5u) << keyPattern(key);
    EXPECT_LE(ptt[1].ms, key[1].ms);                  // on with 18 01, before the first E
    EXPECT_NEAR(ptt[2].ms - key[4].ms, 50, 0.001); // off only the tail after the second E
    EXPECT_EQ(w.outputs.valueAt("ptt", key[2].ms + 60), 1) << "the tail after the first E ran out under 18 01";
}

// Tune holds the key down and is an output of its own; the state line's
// keyout and pttout give the outputs now, while key and ptt stay the
// buffered commands' latches.
TEST(ZarnsimOutputs, TuneAndTheStateWords)
{
    WatchedKeyer w;
    ASSERT_TRUE(w.start({"--ptt-tail", "40"}));
    ASSERT_TRUE(w.keyer.openHost());
    w.send({0x0B, 0x01});
    EXPECT_EQ(hexText(w.keyer.read(1, 1000)), "C4");
    const std::string on = w.keyer.state();
    EXPECT_NE(on.find(" key=0 "), std::string::npos) << on;
    EXPECT_NE(on.find(" ptt=0 "), std::string::npos) << on;
    EXPECT_EQ(on.substr(on.size() - 17), "keyout=1 pttout=1") << on;
    const double tuneOn = w.outputs.lastChange("tune");
    EXPECT_EQ(w.outputs.lastChange("key"), tuneOn);
    EXPECT_EQ(w.outputs.lastChange("ptt"), tuneOn);
    EXPECT_EQ(tuneOn, w.rxTime(0x01)) << "at the time the command came";

    w.send({0x0B, 0x00});
    EXPECT_EQ(hexText(w.keyer.read(1, 1000)), "C0");
    ASSERT_TRUE(w.waitChanges("ptt", 2));
    const double tuneOff = w.outputs.lastChange("tune");
    EXPECT_EQ(w.outputs.lastChange("key"), tuneOff);
    EXPECT_NEAR(w.outputs.lastChange("ptt") - tuneOff, 40, 0.001);
    EXPECT_EQ(w.keyer.stateValue("pttout"), "0");
}

// A clear in the middle of an element cuts it at the clear's time: the key
// goes up when 0A arrives, and nothing more is keyed.
TEST(ZarnsimOutputs, ClearCutsAnElement)
{
    WatchedKeyer w;
    ASSERT_TRUE(w.start({}));
    ASSERT_TRUE(w.keyer.openHostWith(kSerialEcho, 5)); // a dit of 240 ms, a dah of 720
    w.send(bytesOf("TEST"));
    ASSERT_TRUE(w.waitChanges("key", 1));
    w.send({0x0A});
    EXPECT_EQ(hexText(w.keyer.readUntilIdle()), "C4 C0");
    EXPECT_EQ(w.keyer.stateValue("keying"), "-");
    const std::vector<OutputChange> key = w.outputs.of("key");
    ASSERT_EQ(key.size(), 3u) << keyPattern(key);
    EXPECT_EQ(key[2].ms, w.rxTime(0x0A));
    EXPECT_LT(key[2].ms - key[1].ms, 720) << "the dah of T was cut";
    EXPECT_EQ(w.keyer.stateValue("keyout"), "0");
}

// Sources of the key output that overlap give their changes in time order,
// even when the loop gets to them late: a timed key-down of a second, and
// the dit paddle held across its end (20 WPM: down 60 ms, up 60). zarnsim is
// stopped over the key-down's end, so that on waking it finds both sources'
// events due at once; the paddle's dits after the end must still all be
// there, none longer than a dit.
TEST(ZarnsimOutputs, OverlappingSourcesInTimeOrder)
{
    WatchedKeyer w;
    ASSERT_TRUE(w.start({"--timed-key", "--wpm", "20"}));
    ASSERT_TRUE(w.keyer.openHost());
    const auto sent = std::chrono::steady_clock::now();
    w.send({0x19, 0x01});
    ASSERT_TRUE(w.waitChanges("key", 1));
    const double down = w.outputs.lastChange("key");
    w.keyer.control("paddle L");
    // Stopped from shortly before the key-down's end until after it.
    std::this_thread::sleep_until(sent + std::chrono::milliseconds(850));
    kill(w.keyer.proc.pid, SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    kill(w.keyer.proc.pid, SIGCONT);
    ASSERT_TRUE(w.outputs.waitFor(
        [&] {
            size_t after = 0;
            for (const OutputChange &c : w.outputs.of("key"))
                after += c.ms >= down + 1000 ? 1 : 0;
            return after >= 6;
        },
        5000));
    w.keyer.control("paddle -");
    w.keyer.readUntilIdle();
    expectWellFormed(w.dir / "outputs");
    const std::vector<OutputChange> key = w.outputs.of("key");
    ASSERT_GE(key.size(), 3u);
    // Down for the whole second, and up at its end or at the end of the dit then keyed.
    EXPECT_GE(key[2].ms, down + 1000) << keyPattern(key);
    EXPECT_LE(key[2].ms, down + 1060) << keyPattern(key);
    for (size_t i = 3; i < key.size(); ++i)
        EXPECT_NEAR(key[i].ms - key[i - 1].ms, 60, 0.001) << keyPattern(key);
}

// The timeline is written as zarnsim runs, so a test can wait on it; the
// follower's questions read it as the lines say.
TEST(ZarnsimOutputs, FollowerQuestions)
{
    TempDir dir;
    const std::string path = dir / "outputs";
    std::ofstream(path) << "0.000 key 0\n0.000 ptt 0\n0.000 tune 0\n10.000 ptt 1\n10.000 key 1\n"
                           "12.500 key 0\nnot a line\n20.000 key 1\n25.000 key 0\n40.250 ptt 0\n";
    SimOutputsFollower f;
    ASSERT_TRUE(f.follow(path));
    EXPECT_EQ(f.transitions().size(), 9u);
    EXPECT_EQ(keyPattern(f.of("key")), "down 2.5, up 7.5, down 5, up");
    const struct {
        double ms;
        int key;
        int ptt;
    } at[] = {{0, 0, 0}, {9.999, 0, 0}, {10, 1, 1}, {12.5, 0, 1}, {22, 1, 1}, {40.25, 0, 0}, {99, 0, 0}};
    for (const auto &a : at) {
        SCOPED_TRACE(a.ms);
        EXPECT_EQ(f.valueAt("key", a.ms), a.key);
        EXPECT_EQ(f.valueAt("ptt", a.ms), a.ptt);
    }
    EXPECT_EQ(f.valueAt("key", -1), -1);
    EXPECT_TRUE(f.roseWithin("key", 10, 10));
    EXPECT_TRUE(f.roseWithin("key", 12.5, 20));
    EXPECT_FALSE(f.roseWithin("key", 12.5, 19.999));
    EXPECT_FALSE(f.roseWithin("ptt", 10.001, 99));
    EXPECT_TRUE(f.roseAfter("key", 20));
    EXPECT_FALSE(f.roseAfter("key", 20.001));
    EXPECT_FALSE(f.roseAfter("tune", 0));
    EXPECT_EQ(f.lastChange("ptt"), 40.25);
    EXPECT_EQ(f.lastChange("tune"), 0);
    EXPECT_EQ(f.lastChange("none"), -1);
}

} // namespace
