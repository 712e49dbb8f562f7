// SPDX-License-Identifier: GPL-3.0-or-later
// The two models of the keyer: each rule where they differ, sent the same
// bytes under the first model, under the rule's own option alone and under
// the second model; the named sets and their precedence.
#include "support/handshake.h"
#include "watchedkeyer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t kSerialEcho = 0x04; // mode register: echo every keyed character
constexpr uint8_t kPaddleEcho = 0x40; // mode register: echo every paddle sign

// A row of a rule's table: which keyer, and whether the rule is on in it.
struct RuleCase {
    const char *name;
    std::vector<std::string> args;
    bool rule;
};

// Test names show the row's name, not its arguments.
void PrintTo(const RuleCase &row, std::ostream *os) { *os << row.name; }

std::string rowName(const ::testing::TestParamInfo<RuleCase> &row) { return row.param.name; }

// The first model, the rule's option alone, the second model.
std::vector<RuleCase> ruleRows(const std::vector<std::string> &option)
{
    return {{"ModelA", {}, false}, {"OptionAlone", option, true}, {"ModelB", kModelB, true}};
}

// The state line's words, "name=value" each, all as expected.
void expectWords(SimKeyer &k, const std::vector<std::string> &words)
{
    const std::string state = k.state() + " ";
    for (const std::string &w : words)
        EXPECT_NE(state.find(" " + w + " "), std::string::npos) << w << " in " << state;
}

// Keying cases: bytes sent at speed 60 or 20 (the row's), what the key
// output does, and a state word afterwards.
struct KeyingCase {
    const char *name;
    std::vector<std::string> args;
    uint8_t wpm;
    Bytes send;
    const char *key;       // keyPattern of the key output
    const char *word;      // a state word after it, as "name=value"
};

void PrintTo(const KeyingCase &row, std::ostream *os) { *os << row.name; }

class KeyingRule : public ::testing::TestWithParam<KeyingCase> {};

TEST_P(KeyingRule, KeyOutputAndState)
{
    const KeyingCase &c = GetParam();
    WatchedKeyer w;
    ASSERT_TRUE(w.start(c.args));
    ASSERT_TRUE(w.keyer.openHostWith(kSerialEcho, c.wpm));
    w.send(c.send);
    // Each row ends with a letter: busy ends after it, its lines written.
    w.keyer.readUntilIdle(5000);
    EXPECT_EQ(keyPattern(w.outputs.of("key")), c.key);
    expectWords(w.keyer, {c.word});
}

// 19 nn: a latch on the first model; with the timed key a key-down of nn
// seconds (00: 1 ms) that the buffer waits behind. 60 WPM: E is 20 ms, a
// space 80.
// 1E: in the buffer on the first model; with the immediate cancel it ends,
// when it comes, the buffered speed then in force, and a 1C that still
// waits applies later. 1C 1E is 30 WPM: a dit of 40 ms; 20 WPM is 60.
INSTANTIATE_TEST_SUITE_P(
    Zarnsim, KeyingRule,
    ::testing::Values(
        KeyingCase{"KeyUpIsLatchModelA", {}, 60, {0x19, 0x00, ' ', 'E'}, "down 20, up", "key=0"},
        KeyingCase{"KeyUpIsPulseTimedKey", {"--timed-key"}, 60, {0x19, 0x00, ' ', 'E'},
                   "down 1, up 80, down 20, up", "key=0"},
        KeyingCase{"KeyUpIsPulseModelB", kModelB, 60, {0x19, 0x00, ' ', 'E'}, "down 1, up 80, down 20, up", "key=0"},
        // The letter starts as the key-down ends: one key-down of both.
        KeyingCase{"KeyUpThenLetterTimedKey", {"--timed-key"}, 60, {0x19, 0x00, 'E'}, "down 21, up", "key=0"},
        KeyingCase{"KeyDownIsLatchModelA", {}, 60, {0x19, 0x01, ' ', 'E'}, "down", "key=1"},
        KeyingCase{"KeyDownOneSecondTimedKey", {"--timed-key"}, 60, {0x19, 0x01, ' ', 'E'},
                   "down 1000, up 80, down 20, up", "key=0"},
        KeyingCase{"KeyDownOneSecondModelB", kModelB, 60, {0x19, 0x01, ' ', 'E'}, "down 1000, up 80, down 20, up",
                   "key=0"},
        KeyingCase{"CancelInTheBufferModelA", {}, 20, {0x1C, 0x1E, 'A', 'E', 0x1E},
                   "down 40, up 40, down 120, up 120, down 40, up", "bufwpm=0"},
        KeyingCase{"CancelAtOnceOptionAlone", {"--immediate-cancel"}, 20, {0x1C, 0x1E, 'A', 'E', 0x1E},
                   "down 40, up 40, down 120, up 120, down 60, up", "bufwpm=0"},
        KeyingCase{"CancelAtOnceModelB", kModelB, 20, {0x1C, 0x1E, 'A', 'E', 0x1E},
                   "down 40, up 40, down 120, up 120, down 60, up", "bufwpm=0"},
        KeyingCase{"CancelBehindSpeedModelA", {}, 20, {0x06, 0x01, 0x1C, 0x1E, 'A', 0x1E, 0x06, 0x00},
                   "down 40, up 40, down 120, up", "bufwpm=0"},
        KeyingCase{"CancelBeforeSpeedOptionAlone", {"--immediate-cancel"}, 20,
                   {0x06, 0x01, 0x1C, 0x1E, 'A', 0x1E, 0x06, 0x00}, "down 40, up 40, down 120, up", "bufwpm=30"},
        KeyingCase{"CancelBeforeSpeedModelB", kModelB, 20, {0x06, 0x01, 0x1C, 0x1E, 'A', 0x1E, 0x06, 0x00},
                   "down 40, up 40, down 120, up", "bufwpm=30"}),
    [](const ::testing::TestParamInfo<KeyingCase> &row) { return std::string(row.param.name); });

class ClearRule : public ::testing::TestWithParam<RuleCase> {};

// 0A with buffered PTT and key-down, tune, the software paddle and pause on:
// the first model keeps them all; with the rule all end when 0A comes (PTT
// after the tail of the second model).
TEST_P(ClearRule, ReleasesWhatTheHostHolds)
{
    const RuleCase &c = GetParam();
    WatchedKeyer w;
    ASSERT_TRUE(w.start(c.args));
    ASSERT_TRUE(w.keyer.openHost());
    w.send({0x18, 0x01, 0x19, 0x05, 0x0B, 0x01, 0x14, 0x01, 0x06, 0x01});
    expectWords(w.keyer, {"ptt=1", "key=1", "tune=1", "soft=R", "paused=1", "keyout=1", "pttout=1"});
    w.send({0x0A});
    if (!c.rule) {
        expectWords(w.keyer, {"ptt=1", "key=1", "tune=1", "soft=R", "paused=1", "keyout=1", "pttout=1"});
        EXPECT_EQ(keyPattern(w.outputs.of("key")), "down") << "held down all along";
        return;
    }
    expectWords(w.keyer, {"ptt=0", "key=0", "tune=0", "soft=-", "paused=0", "keyout=0", "keying=-"});
    const double cleared = w.rxTime(0x0A);
    EXPECT_EQ(w.outputs.lastChange("key"), cleared);
    EXPECT_EQ(w.outputs.valueAt("key", cleared), 0);
    EXPECT_EQ(w.outputs.valueAt("tune", cleared), 0);
    const double tail = c.args == kModelB ? 230 : 0;
    ASSERT_TRUE(w.waitChanges("ptt", 2));
    EXPECT_NEAR(w.outputs.lastChange("ptt") - cleared, tail, 0.001);
    EXPECT_EQ(w.keyer.stateValue("pttout"), "0");
}

INSTANTIATE_TEST_SUITE_P(Zarnsim, ClearRule, ::testing::ValuesIn(ruleRows({"--clear-releases"})), rowName);

class OpenRule : public ::testing::TestWithParam<RuleCase> {};

// The open command after tune and Zarn2: the first model ends the session
// (tune off, Zarn1), with the rule only host mode changes; the revision is
// answered either way. The close: the first model stops keying, with the
// rule the text goes on being keyed.
TEST_P(OpenRule, OpenAndCloseChangeHostModeOnly)
{
    const RuleCase &c = GetParam();
    WatchedKeyer w;
    ASSERT_TRUE(w.start(c.args));
    ASSERT_TRUE(w.keyer.openHostWith(kSerialEcho, 20));
    w.send({0x00, 0x0B, 0x0B, 0x01});
    EXPECT_EQ(hexText(w.keyer.read(1, 1000)), "C4");
    w.send(OPEN_COMMAND);
    EXPECT_EQ(hexText(w.keyer.read(1, 1000)), "17");
    const double opened = w.rxTime(0x02);
    if (c.rule) {
        expectWords(w.keyer, {"open=1", "mode=2", "tune=1", "keyout=1"});
        EXPECT_EQ(w.outputs.valueAt("key", opened), 1);
    } else {
        expectWords(w.keyer, {"open=1", "mode=1", "tune=0", "keyout=0"});
        EXPECT_EQ(w.outputs.lastChange("key"), opened);
    }

    w.send({0x0B, 0x00});
    w.send(bytesOf("EEEEE"));
    w.send({0x00, 0x03});
    const double closed = w.rxTime(0x03);
    if (c.rule) {
        EXPECT_TRUE(w.outputs.waitFor([&] { return w.outputs.roseAfter("key", closed + 1); }, 3000))
            << "keying goes on while host mode is closed";
        expectWords(w.keyer, {"open=0"});
    } else {
        // Nothing is left to key: the key stays up from here on.
        expectWords(w.keyer, {"open=0", "keying=-", "buffer=0", "keyout=0"});
        EXPECT_EQ(w.outputs.valueAt("key", closed), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Zarnsim, OpenRule, ::testing::ValuesIn(ruleRows({"--open-keeps-outputs"})), rowName);

// Bytes sent, and what the keyer answers up to its next idle status.
struct AnswerCase {
    const char *name;
    std::vector<std::string> args;
    uint8_t modereg;
    Bytes send;
    const char *answer; // hexText of the bytes, up to the first C0
    const char *word;   // a state word after it, "" for none
};

void PrintTo(const AnswerCase &row, std::ostream *os) { *os << row.name; }

class AnswerRule : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerRule, AnswersUpToIdle)
{
    const AnswerCase &c = GetParam();
    WatchedKeyer w;
    ASSERT_TRUE(w.start(c.args));
    ASSERT_TRUE(w.keyer.openHostWith(c.modereg, 60));
    w.send(c.send);
    EXPECT_EQ(hexText(w.keyer.readUntilIdle(5000)), c.answer);
    if (*c.word)
        expectWords(w.keyer, {c.word});
}

// 00 0F then a letter: keyed on the first model (busy, the answer to 15,
// the echo), the letter's byte taken as 00 0F's argument with the rule.
// The wait bit: in every status on the first model; with the rule only in
// the answer to 15, and its end alone sends nothing.
INSTANTIATE_TEST_SUITE_P(
    Zarnsim, AnswerRule,
    ::testing::Values(
        AnswerCase{"ReportsThenLetterModelA", {}, kSerialEcho, {0x00, 0x0F, 'E', 0x15}, "C4 C4 45 C0", "reports=1"},
        AnswerCase{"ReportArgumentOptionAlone", {"--report-arg"}, kSerialEcho, {0x00, 0x0F, 'E', 0x15}, "C0",
                   "reports=1"},
        AnswerCase{"ReportArgumentModelB", kModelB, kSerialEcho, {0x00, 0x0F, 'E', 0x15}, "C0", "reports=0"},
        AnswerCase{"WaitBitModelA", {}, kSerialEcho, {0x1A, 0x01, 'E', 0x15}, "D4 D4 C4 45 C0", ""},
        AnswerCase{"WaitOnRequestOptionAlone", {"--wait-on-request"}, kSerialEcho, {0x1A, 0x01, 'E', 0x15},
                   "C4 D4 45 C0", ""},
        AnswerCase{"WaitOnRequestModelB", kModelB, kSerialEcho, {0x1A, 0x01, 'E', 0x15}, "C4 D4 45 C0", ""}),
    [](const ::testing::TestParamInfo<AnswerCase> &row) { return std::string(row.param.name); });

class ReportGivenUp : public ::testing::TestWithParam<RuleCase> {};

// With the rule, 00 0F waits 5 s for its argument, then gives up: the next
// byte is a command again (a letter, keyed), and reports stay off.
TEST_P(ReportGivenUp, AfterFiveSeconds)
{
    const RuleCase &c = GetParam();
    WatchedKeyer w;
    ASSERT_TRUE(w.start(c.args));
    ASSERT_TRUE(w.keyer.openHostWith(kSerialEcho, 60));
    const auto sent = Clock::now();
    w.send({0x00, 0x0F});
    ASSERT_TRUE(w.waitNotes("given up", 1, 10000));
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count(), 5000);
    EXPECT_EQ(w.keyer.stateValue("reports"), "0");
    w.send(bytesOf("E"));
    EXPECT_EQ(hexText(w.keyer.readUntilIdle(3000)), "C4 45 C0");
}

INSTANTIATE_TEST_SUITE_P(Zarnsim, ReportGivenUp,
                         ::testing::Values(RuleCase{"OptionAlone", {"--report-arg"}, true},
                                           RuleCase{"ModelB", kModelB, true}),
                         rowName);

class EchoRule : public ::testing::TestWithParam<RuleCase> {};

// Serial echo of "AE" at 20 WPM against the key output: on the first model
// each echo follows its letter's last element, before the next letter
// starts; with the rule it comes at the end of the letter gap, as the next
// letter starts.
TEST_P(EchoRule, EchoAgainstTheKeyOutput)
{
    const RuleCase &c = GetParam();
    WatchedKeyer w;
    ASSERT_TRUE(w.start(c.args));
    ASSERT_TRUE(w.keyer.openHostWith(kSerialEcho, 20));
    w.send(bytesOf("AE"));
    EXPECT_EQ(hexText(w.keyer.readUntilIdle(3000)), "C4 41 45 C0");
    const std::vector<OutputChange> key = w.outputs.of("key");
    ASSERT_EQ(key.size(), 7u) << keyPattern(key);
    const double aEnds = key[4].ms, eStarts = key[5].ms, eEnds = key[6].ms;
    const double echoA = w.txTime('A'), echoE = w.txTime('E');
    if (c.rule) {
        EXPECT_GE(echoA, eStarts);
        EXPECT_GE(echoE, eEnds + 180);
    } else {
        EXPECT_GE(echoA, aEnds);
        EXPECT_LT(echoA, eStarts);
        EXPECT_GE(echoE, eEnds);
        EXPECT_LT(echoE, eEnds + 180);
    }
}

INSTANTIATE_TEST_SUITE_P(Zarnsim, EchoRule, ::testing::ValuesIn(ruleRows({"--echo-after-gap"})), rowName);

class PaddleReportRule : public ::testing::TestWithParam<RuleCase> {};

// Paddle-state bytes after 00 0F on the first model; none ever with the rule.
TEST_P(PaddleReportRule, PaddleStateBytes)
{
    const RuleCase &c = GetParam();
    WatchedKeyer w;
    ASSERT_TRUE(w.start(c.args));
    ASSERT_TRUE(w.keyer.openHostWith(kPaddleEcho, 60));
    // The second model reads an argument after 00 0F.
    w.send(c.args == kModelB ? Bytes{0x00, 0x0F, 0x00} : Bytes{0x00, 0x0F});
    w.keyer.control("paddle L");
    w.keyer.control("paddle -");
    const Bytes got = w.keyer.readUntilIdle();
    EXPECT_EQ(hexText(onlyKind(got, isPaddleByte)), c.rule ? "" : "DE DC");
    EXPECT_EQ(hexText(onlyKind(got, isEchoByte)), "45") << "the sign is keyed and echoed all the same";
    EXPECT_EQ(w.keyer.stateValue("reports"), c.rule ? "0" : "1");
}

INSTANTIATE_TEST_SUITE_P(Zarnsim, PaddleReportRule, ::testing::ValuesIn(ruleRows({"--no-paddle-reports"})),
                         rowName);

struct DelayCase {
    const char *name;
    std::vector<std::string> args;
    int delayMs;
};

void PrintTo(const DelayCase &row, std::ostream *os) { *os << row.name; }

class StartDelay : public ::testing::TestWithParam<DelayCase> {};

// With a start delay each open of the line restarts the keyer: the bytes of
// the delay are dropped (the echo test is answered only after it), and the
// session is forgotten as at power-on while the settings stay. Without one,
// an open changes nothing.
TEST_P(StartDelay, OpenRestartsTheKeyer)
{
    const DelayCase &c = GetParam();
    WatchedKeyer w;
    ASSERT_TRUE(w.start(c.args)); // opens the line
    const auto opened = Clock::now();
    w.send(ECHO_TEST);
    if (c.delayMs > 0) {
        ASSERT_TRUE(w.waitNotes("starting up, ignored", 3));
        std::this_thread::sleep_until(opened + std::chrono::milliseconds(c.delayMs + 50)); // the delay runs out
        w.send({0x00, 0x04, 0x5A});
        EXPECT_EQ(hexText(w.keyer.readThrough(0x5A, 2000)), "5A") << "nothing for the dropped echo test";
    } else {
        EXPECT_EQ(hexText(w.keyer.read(1, 1000)), "55");
    }

    ASSERT_TRUE(w.keyer.openHost());
    w.send({0x02, 0x1E, 0x0B, 0x01}); // speed 30, tune
    EXPECT_EQ(hexText(w.keyer.read(1, 1000)), "C4");
    expectWords(w.keyer, {"open=1", "tune=1", "keyout=1"});
    ASSERT_TRUE(w.keyer.openLine()); // closes the line and opens it again
    if (c.delayMs > 0) {
        ASSERT_TRUE(w.waitNotes("restarting", 2));
        expectWords(w.keyer, {"open=0", "tune=0", "speed=30", "keyout=0"});
        EXPECT_EQ(w.outputs.valueAt("tune", w.outputs.lastChange("key")), 0);
    } else {
        expectWords(w.keyer, {"open=1", "tune=1", "speed=30", "keyout=1"});
    }
}

INSTANTIATE_TEST_SUITE_P(Zarnsim, StartDelay,
                         ::testing::Values(DelayCase{"ModelA", {}, 0},
                                           DelayCase{"OptionAlone", {"--start-delay", "300"}, 300},
                                           DelayCase{"ModelB", {"--model", "B"}, 850}),
                         [](const ::testing::TestParamInfo<DelayCase> &row) { return std::string(row.param.name); });

// The state line names the model whose rules are in force; options take
// effect in order, so a rule after --model changes it and one before does not.
TEST(ZarnsimModels, NamedSets)
{
    const struct {
        std::vector<std::string> args;
        const char *model;
    } rows[] = {
        {{}, "A"},
        {{"--model", "B"}, "B"},
        {{"--model=A"}, "A"},
        {{"--model", "B", "--model", "A"}, "A"},
        {{"--model", "B", "--start-delay", "0"}, "custom"},
        {{"--start-delay", "0", "--model", "B"}, "B"},
        {{"--timed-key"}, "custom"},
        {{"--model", "B", "--xoff-high", "30"}, "B"}, // the flow marks are no rule
    };
    for (const auto &r : rows) {
        SimKeyer k;
        ASSERT_TRUE(k.start(r.args));
        SCOPED_TRACE(k.state());
        EXPECT_EQ(k.stateValue("model"), r.model);
        EXPECT_EQ(k.stop(), 0);
    }
}

// The second model's flow marks are 20 and 10: 21 bytes waiting stop the
// flow; a later --xoff-high moves the mark, an earlier one is set back.
TEST(ZarnsimModels, FlowMarks)
{
    const struct {
        const char *name;
        std::vector<std::string> args;
        const char *answer; // to the 21 bytes, 15 and 07
    } rows[] = {
        {"ModelA", {}, "C0 8F"},
        {"ModelB", kModelB, "C1 C1 8F"},
        {"MarkAfterModel", {"--model", "B", "--start-delay", "0", "--xoff-high", "30"}, "C0 8F"},
        {"MarkBeforeModel", {"--xoff-high", "30", "--model", "B", "--start-delay", "0"}, "C1 C1 8F"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        SimKeyer k;
        ASSERT_TRUE(k.start(r.args));
        ASSERT_TRUE(k.openHost());
        k.send({0x06, 0x01});
        k.send(bytesOf("EEEEEEEEEEEEEEEEEEEEE"));
        k.send({0x15, 0x07});
        EXPECT_EQ(hexText(k.readThrough(0x8F, 2000)), r.answer);
        EXPECT_EQ(k.stop(), 0);
    }
}

} // namespace
