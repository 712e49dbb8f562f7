// SPDX-License-Identifier: GPL-3.0-or-later
// One station at work with its keyer: vantrel-headless with zarnsim on port
// 1, checked by the connect log, the window's texts and the exact bytes on
// the keyer line.
#include "keyed_station.h"
#include "raw_peer.h"
#include "support/loopback.h"
#include "platform/dialog.h"
#include "platform/dialog_headless.h"
#include "support/counters.h"
#include "support/eventually.h"
#include "support/handshake.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// The first start's settings as the keyer gets them: its output set-up
// names no keying output, and the station keys output 1 with the sidetone.
const Bytes firstStartLoad = {
    0x0F,                                    // load command
    0x00, 0x10, 0x05, 0x32, 0x00, 0x00,      // modereg, speed 16, stconst, weight, leadin, tail
    0x05, 0x14, 0x00, 0x00, 0x00, 0x32,      // minwpm 5, wpmrange 20, xtnd, kcomp, farns, sampadj
    0x32, 0x06, 0xFF,                        // ditdahratio, pincfg (key output 1, sidetone), potrange
    0x07,                                    // speed-pot request
    0x15,                                    // status request
};

std::string sendBoxAfterOpen()
{
    return "\\r\\n--------------Begin Connect Log------------\\r\\nopenComm: \\r\\nAttach local Zarn: \\r\\nLoad local Zarn settings";
}

// The send box after Open and then keyed text, which starts a line of its
// own after the connect log's last line.
std::string sendBoxAfterOpenAnd(const std::string &keyed) { return sendBoxAfterOpen() + "\\r\\n" + keyed; }

// Message M1 as the send box gets it, a unit at a time: the wait as the
// token that made it.
const std::vector<std::string> messageOne = {"C", "Q", " ", "[W03]", "D", "E"};

// Each character of text on its own.
std::vector<std::string> oneByOne(const std::string &text)
{
    std::vector<std::string> pieces;
    for (char c : text)
        pieces.emplace_back(1, c);
    return pieces;
}

// The text of control id that the output lines from line `from` on build
// out of text: a text line replaces it, an append line adds to its end.
std::string rebuiltText(const Child &c, size_t from, int id, std::string text)
{
    const std::string replaced = "text 1001 " + std::to_string(id) + " ";
    const std::string appended = "append 1001 " + std::to_string(id) + " ";
    for (size_t i = from; i < c.lines.size(); ++i) {
        if (c.lines[i].starts_with(replaced))
            text = c.lines[i].substr(replaced.size());
        else if (c.lines[i].starts_with(appended))
            text += c.lines[i].substr(appended.size());
    }
    return text;
}

// Output lines from line `from` on that begin with prefix.
long linesFrom(const Child &c, size_t from, const std::string &prefix)
{
    return std::count_if(c.lines.begin() + static_cast<long>(from), c.lines.end(),
                         [&](const std::string &l) { return l.starts_with(prefix); });
}

// The text of an edit box's dump line ("edit ENABLED CHECKED TEXT").
std::string dumpedText(const std::string &ctl) { return ctl.substr(std::strlen("edit 1 0 ")); }

// The bytes an escaped text stands for.
std::string unescaped(const std::string &text)
{
    std::string bytes;
    EXPECT_TRUE(headless_unescape(text, &bytes)) << text;
    return bytes;
}

// An Open whose port cannot be opened is over: its last connect log line,
// the system's reason, has come.
bool openFailedOnItsPort(KeyedStation &ks)
{
    return child_waitLine(&ks.st.child, "append 1001 4003 \\r\\ncannot open " + ks.portLink(), 5000, true);
}

struct RevisionCase {
    int revision;
    const char *status;
    Bytes mode; // what follows the load
};

class KeyerRevision : public ::testing::TestWithParam<RevisionCase> {};

TEST_P(KeyerRevision, ChoosesModeAndPaddleReportsAndShowsTheKeyer)
{
    const RevisionCase &c = GetParam();
    KeyedStation ks;
    ASSERT_TRUE(ks.start({"--revision", std::to_string(c.revision)}));
    ASSERT_TRUE(ks.open(c.status));
    const Bytes expected = concat({HANDSHAKE, OPEN_RELEASE, firstStartLoad, c.mode});
    EXPECT_TRUE(ks.waitReceived(expected)) << hexText(ks.received());
    EXPECT_EQ(hexText(ks.receivedThroughFence()), hexText(expected));
    auto ctls = ks.st.dump();
    EXPECT_EQ(ctls[4003], "edit 1 0 " + sendBoxAfterOpen());
    EXPECT_EQ(ctls[4011], "button 1 0 Close");
    EXPECT_EQ(ks.st.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Revisions, KeyerRevision,
    ::testing::Values(RevisionCase{19, "Local Zarn1 V19 OnLine", {0x00, 0x0A}},
                      RevisionCase{20, "Local Zarn2 V20 OnLine", {0x00, 0x0B}},
                      RevisionCase{21, "Local Zarn2 V21 OnLine", {0x00, 0x0B}},
                      RevisionCase{22, "Local Zarn2 V22 OnLine", ZARN2_MODES}),
    [](const auto &row) { return "V" + std::to_string(row.param.revision); });

// A first start keys: its record names no keying output, so the station
// keys output 1 with the sidetone, and Setup shows that entry, before any
// keyer (a Zarn1's list) and with one. The file keeps the first start's
// bytes until something saves the record.
TEST(FirstStart, KeysOutputOneWithTheSidetone)
{
    KeyedStation ks;
    ASSERT_TRUE(ks.start()); // no configuration yet: the station makes the first start's
    auto outputInSetup = [&] {
        ks.st.send("click 4019");
        EXPECT_TRUE(ks.st.expect("open 1002"));
        const std::string shown = ks.st.dump(4088)[4020];
        ks.st.send("click 2");
        EXPECT_TRUE(ks.st.expect("end 1002 0"));
        return shown;
    };
    EXPECT_EQ(outputInSetup(), "combo 1 0 P3=Key, P5=Tone"); // no keyer yet: a Zarn1's list
    ASSERT_TRUE(ks.open());
    EXPECT_EQ(outputInSetup(), "combo 1 0 Port 1, Tone On");
    EXPECT_TRUE(ks.waitReceived(firstStartLoad)) << hexText(ks.received());
    StationConfig firstStart;
    setFirstStartConfig(&firstStart);
    const StationConfig stored = ks.storedConfig();
    EXPECT_EQ(std::memcmp(&stored, &firstStart, sizeof stored), 0) << "the file's pincfg " << int{stored.zarnState.pincfg};
    EXPECT_EQ(ks.st.finish(), 0);
}

// A message button pressed while nothing can key it is refused, as typing
// is, and says why; nothing of the message waits to be keyed at the next
// Open.
TEST(MessageButton, WhileNothingIsOpenIsRefusedAndKeysNothingAtTheNextOpen)
{
    KeyedStation ks;
    ks.configure([](StationConfig &c) { std::strcpy(c.msg2Buf, "TU 73"); });
    ASSERT_TRUE(ks.start());
    ks.st.send("click 4004");
    EXPECT_TRUE(ks.st.expect("append 1001 4003 \\r\\nM2 not sent: neither the keyer nor the link is open"));
    ASSERT_TRUE(ks.open());
    const Bytes opened = concat({HANDSHAKE, OPEN_RELEASE, firstStartLoad, ZARN2_MODES});
    ASSERT_TRUE(ks.waitReceived(opened)) << hexText(ks.received());
    EXPECT_EQ(hexText(ks.receivedThroughFence()), hexText(opened));
    EXPECT_EQ(ks.st.finish(), 0);
}

struct FailureCase {
    const char *name;
    std::vector<std::string> simArgs;
    const char *logLine; // the connect log's line of the attachment
};

class KeyerAttachFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(KeyerAttachFailure, IsLoggedAndReleasesThePortForTheNextOpen)
{
    const FailureCase &c = GetParam();
    KeyedStation ks;
    ASSERT_TRUE(ks.start(c.simArgs));
    ks.st.send("click 4011");
    ASSERT_TRUE(ks.st.expect("append 1001 4003 \\r\\nThe keyer's port: " + ks.portLink(), 10000));
    auto ctls = ks.st.dump();
    const std::string box = ctls[4003];
    // The line of the attachment, then the device it tried.
    EXPECT_TRUE(box.ends_with(std::string(c.logLine) + "\\r\\nThe keyer's port: " + ks.portLink())) << box;
    EXPECT_EQ(ctls[4011], "button 1 0 Open");
    EXPECT_EQ(ctls[4078], "static 1 0 Local Zarn Closed");

    // The keyer is fixed: the same port opens again.
    child_stop(&ks.sim);
    ASSERT_TRUE(ks.startKeyer());
    EXPECT_TRUE(ks.open());
    EXPECT_EQ(ks.st.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keyers, KeyerAttachFailure,
    ::testing::Values(FailureCase{"WrongEcho", {"--wrong-echo"}, "Attach local Zarn: Echo Mismatch"},
                      FailureCase{"NoEcho", {"--no-echo"}, "Attach local Zarn: No Echo Response"},
                      FailureCase{"NoRevision", {"--no-revision"}, "Attach local Zarn: Zarn does not respond"}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(KeyerPort, MissingDeviceIsLoggedWithTheDeviceAndTheReason)
{
    KeyedStation ks;
    ks.configure([](StationConfig &) {});
    ASSERT_EQ(symlink("/nonexistent/keyer", ks.portLink().c_str()), 0);
    ASSERT_TRUE(ks.st.start());
    ks.st.send("click 4011");
    ASSERT_TRUE(openFailedOnItsPort(ks));
    auto ctls = ks.st.dump();
    const std::string box = ctls[4003];
    EXPECT_NE(box.find("openComm: Comm Open Failed!\\r\\nCheck com port settings.\\r\\n"), std::string::npos) << box;
    EXPECT_NE(box.find(ks.portLink()), std::string::npos) << box;
    EXPECT_EQ(ctls[4011], "button 1 0 Open");
    EXPECT_EQ(ks.st.finish(), 0);
}

TEST(KeyerPort, DisabledPortOpensNothingSoTheNextPressOpensAgain)
{
    KeyedStation ks;
    ks.configure([](StationConfig &c) { c.netCfg = NETCFG_NO_LOCAL_PORT; });
    ASSERT_TRUE(ks.st.start());
    const std::string begin = "\\r\\n--------------Begin Connect Log------------";
    ks.st.send("click 4011");
    EXPECT_TRUE(ks.st.expect("text 1001 4011 Close"));
    EXPECT_EQ(ks.st.dump()[4003], "edit 1 0 " + begin);
    ks.st.send("click 4011");
    EXPECT_TRUE(ks.st.expect("text 1001 4011 Close"));
    EXPECT_EQ(ks.st.dump()[4003], "edit 1 0 " + begin + begin);
    EXPECT_EQ(ks.st.finish(), 0);
}

// A station with serial echo on, opened, its line past the open sequence.
class OpenStation : public ::testing::Test {
protected:
    KeyedStation ks;
    std::vector<std::string> simArgs; // zarnsim's options
    size_t mark = 0; // bytes received before the operator's action

    void SetUp() override
    {
        ks.configure([](StationConfig &c) {
            c.zarnState.modereg = 0x04; // serial echo
            c.zarnState.speed = 40;
            c.zarnState.wpmrange = 40;  // 5 to 45 WPM
            std::strcpy(c.msg1Buf, "cq [W03]de");
            std::strcpy(c.msg2Buf, "[Q]AB");
            std::strcpy(c.msg3Buf, "PARIS PARIS PARIS PARIS PARIS PARIS PARIS PARIS");
            std::strcpy(c.msg4Buf, "[P][K05]PARIS PARIS PARIS PARIS PARIS PARIS PARIS PARIS");
            std::strcpy(c.msg5Buf, "TEST\r\nTEST\tK\x0B\x01\x14\x02");
            std::strcpy(c.msg6Buf, "AB[S");
        });
        ASSERT_TRUE(ks.start(simArgs));
        ASSERT_TRUE(ks.open());
        ASSERT_TRUE(ks.waitReceived(ZARN2_MODES));
        markNow();
    }

    void markNow() { mark = ks.received().size(); }
    Bytes since() const
    {
        Bytes all = ks.received();
        return Bytes(all.begin() + static_cast<long>(mark), all.end());
    }
    // Waits for wanted from the mark on, then checks nothing else came.
    void expectSinceMark(const Bytes &wanted)
    {
        EXPECT_TRUE(ks.waitReceived(wanted, mark)) << hexText(since());
        EXPECT_EQ(hexText(ks.receivedThroughFence(mark)), hexText(wanted));
    }
};

TEST_F(OpenStation, TypedTextIsKeyedShownAndEchoed)
{
    ks.st.send("key 4003 ab\\r");
    EXPECT_TRUE(ks.st.expectAppends(4003, {"A", "B"}));
    expectSinceMark({'A', 'B'});
    EXPECT_TRUE(ks.st.expectAppends(4001, {"A", "B"}));
    auto ctls = ks.st.dump();
    EXPECT_EQ(ctls[4003], "edit 1 0 " + sendBoxAfterOpenAnd("AB"));
    EXPECT_EQ(ctls[4001], "edit 1 0 AB");
}

// The window's keys, wherever the focus is: F1 to F6 send the messages as
// their buttons do, the page keys and Ctrl with the arrow keys step the
// speed as the speed arrows do.
TEST_F(OpenStation, WindowKeysSendMessagesAndStepTheSpeed)
{
    struct KeyStep {
        const char *key;
        Bytes line; // what the keyer then gets
    };
    const KeyStep steps[] = {
        {"PageUp", {0x02, 41}},   {"Ctrl+Down", {0x02, 40}}, {"PageDown", {0x02, 39}},
        {"Ctrl+Up", {0x02, 40}},  {"F1", {'C', 'Q', ' ', 0x1A, 0x03, 'D', 'E'}},
    };
    Bytes wanted;
    for (const KeyStep &s : steps) {
        SCOPED_TRACE(s.key);
        ks.st.send(std::string("press ") + s.key);
        wanted.insert(wanted.end(), s.line.begin(), s.line.end());
        ASSERT_TRUE(ks.waitReceived(wanted, mark)) << hexText(since());
    }
    EXPECT_EQ(ks.st.dump()[4012], "edit 1 0 40");
    expectSinceMark(wanted);
}

// A paste goes the typing path: each character upper-cased and keyed (a line
// break as a blank), what typing refuses left out.
TEST_F(OpenStation, PastedTextIsKeyedAsTyped)
{
    ks.st.send("clipboard cq de\\r\\nk\\x01\\x18?");
    ks.st.send("paste 4003");
    expectSinceMark({'C', 'Q', ' ', 'D', 'E', ' ', 'K', '?'});
    EXPECT_TRUE(ks.st.expectAppends(4003, oneByOne("CQ DE K?")));
}

// A paste into the speed box keeps its digits.
TEST_F(OpenStation, SpeedBoxKeepsTheDigitsOfAPaste)
{
    ks.st.send("set 4012 ");
    ks.st.send("clipboard 3x0");
    ks.st.send("paste 4012");
    ks.st.send("key 4012 \\r");
    EXPECT_EQ(ks.st.dump()[4012], "edit 1 0 30");
    expectSinceMark({0x02, 30});
}

TEST_F(OpenStation, EchoLineKeepsItsNewestTextAndEachEchoIsOneAppend)
{
    // Characters without a Morse sign are keyed, and echoed, at once. A round
    // stays below the point where the station stops queueing, so none is
    // dropped; the last round is told apart from the others.
    const DlgTail tail = dlg_tail(0); // the echo line is a single line
    constexpr int ROUND = 40;
    const int rounds = tail.most / ROUND + 2;
    const Child &out = ks.st.child;
    const size_t from = out.lines.size();
    std::string expected; // the echo line: every echo, less the oldest ones dropped
    for (int r = 0; r < rounds; ++r) {
        const char ch = r + 1 == rounds ? '%' : '#';
        ks.st.send("key 4003 " + std::string(ROUND, ch));
        for (int i = 0; i < ROUND; ++i) {
            ASSERT_TRUE(ks.st.expect(std::string("append 1001 4001 ") + ch)) << "round " << r << ", echo " << i;
            expected += ch;
            if (expected.size() > static_cast<size_t>(tail.most))
                expected.erase(0, expected.size() - static_cast<size_t>(tail.keep));
        }
    }
    const std::string echo = dumpedText(ks.st.dump()[4001]);
    EXPECT_EQ(echo, expected);
    EXPECT_EQ(linesFrom(out, from, "text 1001 4001 "), 1); // the one drop
    EXPECT_EQ(rebuiltText(out, from, 4001, ""), echo);
}

// A keyer that stops the flow once two bytes wait in it, and lets it go
// again once its buffer is empty.
class FlowStoppedStation : public OpenStation {
protected:
    FlowStoppedStation() { simArgs = {"--xoff-high", "1", "--xoff-low", "1"}; }

    // Pauses the keyer and gives it two letters, which it holds: flow stop,
    // once the station has taken it in.
    void stopTheFlow()
    {
        ks.st.send("click 4010");
        ASSERT_TRUE(ks.waitReceived({0x06, 0x01}, mark));
        ks.st.send("key 4003 qr");
        ASSERT_TRUE(ks.waitSent(0xC1));
        ASSERT_TRUE(stationHasTakenEveryStatus());
    }

    // Waits until the station has taken in every status byte its keyer sent
    // so far. A station without a peer answers each by setting its status
    // marks, the Wait mark (4071) last, which the dialog also shows once
    // when it opens.
    bool stationHasTakenEveryStatus()
    {
        const Bytes sent = ks.sent();
        const auto statuses = std::count_if(sent.begin(), sent.end(), [](uint8_t b) {
            return (b & 0xC0) == 0xC0 && (b & 0xFC) != 0xDC; // not a paddle report
        });
        Child &out = ks.st.child;
        while (linesFrom(out, 0, "text 1001 4071 ") < statuses + 1) {
            if (!child_waitLine(&out, "text 1001 4071 ", 5000, true)) {
                ADD_FAILURE() << statuses << " status bytes: " << hexText(sent);
                return false;
            }
        }
        return true;
    }
};

TEST_F(FlowStoppedStation, BackspaceTakesBackTheLastQueuedCharacter)
{
    stopTheFlow();
    ks.st.send("key 4003 xy\\b");
    EXPECT_TRUE(ks.st.expect("text 1001 4003 " + sendBoxAfterOpenAnd("QRX")));
    ks.st.send("click 4010"); // go: the keyer keys its letters and takes more
    expectSinceMark({0x06, 0x01, 'Q', 'R', 0x06, 0x00, 'X'});
}

TEST_F(FlowStoppedStation, OneMessageRunsAtATimeAndClearEndsIt)
{
    stopTheFlow();
    ks.st.send("click 4005"); // M3 fills the ring until it must hold back
    const std::string held = "PARIS PARIS PARIS PARIS PARIS PARIS PARIS P"; // 43 bytes
    ASSERT_TRUE(ks.st.expectAppends(4003, oneByOne(held)));
    ks.st.send("click 4002"); // ignored while M3 runs
    ks.st.send("click 4029"); // Clear: the run ends, the ring and the keyer empty
    EXPECT_TRUE(ks.st.expect("text 1001 4003 "));
    ks.st.send("click 4002");
    EXPECT_TRUE(ks.st.expectAppends(4003, messageOne));
    EXPECT_EQ(ks.st.dump()[4003], "edit 1 0 CQ [W03]DE");
    expectSinceMark({
        0x06, 0x01, 'Q', 'R',               // paused keyer, two letters: flow stop
        0x0A,                               // clear
        0x06, 0x00,                         // go
        'C', 'Q', ' ', 0x1A, 0x03, 'D', 'E', // M1, once M3 is over
    });
}

// Control bytes are never keyed as text: sent on, 0B 01 would turn tune
// on, 14 02 close the software paddle, 18 make the next letter a PTT
// command. Typed ones are dropped; a stored message (pasted text, an
// imported file) keys a line break or a tab as a space and skips the rest.
TEST_F(OpenStation, ControlBytesAreNeverKeyedAsText)
{
    ks.st.send("key 4003 a\\x0B\\x01\\x14\\x02\\x18\\rb");
    ASSERT_TRUE(ks.waitReceived({'A', 'B'}, mark)) << hexText(since());
    ks.st.send("click 4008"); // M5
    expectSinceMark({'A', 'B', 'T', 'E', 'S', 'T', ' ', ' ', 'T', 'E', 'S', 'T', ' ', 'K'});
    EXPECT_EQ(ks.keyerState("tune"), "0");
    EXPECT_EQ(ks.keyerState("soft"), "-");
    EXPECT_EQ(ks.keyerState("ptt"), "0");
}

// The letter has left the ring: the keyer, which may still hold it, is
// asked to take it back; the send box loses it. Nothing more is keyed of
// this station's own, so a second backspace takes nothing, anywhere.
TEST_F(OpenStation, BackspaceOnAnEmptyRingGoesToTheKeyer)
{
    ks.st.send("key 4003 a");
    ASSERT_TRUE(ks.waitReceived({'A'}, mark));
    ks.st.send("key 4003 \\b");
    EXPECT_TRUE(ks.st.expect("text 1001 4003 " + sendBoxAfterOpen()));
    ks.st.send("key 4003 \\b");
    expectSinceMark({'A', 0x08});
    EXPECT_EQ(ks.st.dump()[4003], "edit 1 0 " + sendBoxAfterOpen());
}

TEST_F(OpenStation, ClearPauseAndTuneSendTheirCommands)
{
    ks.st.send("click 4010");
    EXPECT_TRUE(ks.st.expect("text 1001 4010 Go"));
    ASSERT_TRUE(ks.waitReceived({0x06, 0x01}, mark));
    ks.st.send("click 4009");
    EXPECT_TRUE(ks.st.expect("text 1001 4009 Off"));
    ASSERT_TRUE(ks.waitReceived({0x0B, 0x01}, mark));
    ks.st.send("click 4029");
    EXPECT_TRUE(ks.st.expect("text 1001 4009 Tune"));
    // Clear lets go of the keyer in one pass: the clear, key up, go. No
    // buffered command went to the keyer, so none is let go of.
    const Bytes pauseTuneClear = {0x06, 0x01, 0x0B, 0x01, 0x0A, 0x0B, 0x00, 0x06, 0x00};
    expectSinceMark(pauseTuneClear);
    EXPECT_TRUE(ks.releasedFrom(mark + 4)); // from the clear on
    auto ctls = ks.st.dump();
    EXPECT_EQ(ctls[4010], "button 1 0 Pause");
    EXPECT_EQ(ctls[4003], "edit 1 0 ");
}

// Enter on a push button presses it, as Space does: here Pause.
TEST_F(OpenStation, EnterOnAButtonPressesIt)
{
    ks.st.send("key 4010 \\r");
    EXPECT_TRUE(ks.st.expect("text 1001 4010 Go"));
    ASSERT_TRUE(ks.waitReceived({0x06, 0x01}, mark));
}

// Escape, wherever the keyboard is, stops the sending as Clear does: the
// run ends and the keyer's buffer is cleared.
TEST_F(FlowStoppedStation, EscapeStopsAMessageRunAsClearDoes)
{
    stopTheFlow();
    ks.st.send("click 4005");
    ASSERT_TRUE(ks.st.expectAppends(4003, oneByOne("PARIS PARIS PARIS PARIS PARIS PARIS PARIS P")));
    ks.st.send("key 4003 \\x1B");
    EXPECT_TRUE(ks.st.expect("text 1001 4003 "));
    ASSERT_TRUE(ks.waitReceived({0x0A}, mark));
    EXPECT_EQ(ks.st.topDialog(), "1001");
}

TEST_F(OpenStation, SpeedArrowsStopAtTheLimitsAndSendTheSpeedAgain)
{
    ks.st.send("scroll 4054 up");
    EXPECT_TRUE(ks.st.expect("text 1001 4012 41"));
    for (int i = 0; i < 6; ++i)
        ks.st.send("scroll 4054 up");
    ks.st.send("scroll 4054 end");
    auto ctls = ks.st.dump();
    EXPECT_EQ(ctls[4012], "edit 1 0 45");
    // Speeds requested faster than the keyer takes them go out as the latest
    // one; nothing above the limit ever does, and 45 goes out once.
    ASSERT_TRUE(ks.waitReceived({0x02, 45}, mark));
    Bytes got = ks.receivedThroughFence(mark);
    ASSERT_EQ(got.size() % 2, 0u) << hexText(got);
    for (size_t i = 0; i < got.size(); i += 2) {
        EXPECT_EQ(got[i], 0x02) << hexText(got);
        EXPECT_TRUE(got[i + 1] > 40 && got[i + 1] <= 45) << hexText(got);
    }
    EXPECT_EQ(got.back(), 45);
    EXPECT_EQ(std::count(got.begin(), got.end(), 45), 1) << hexText(got);
}

TEST_F(OpenStation, SpeedBoxRefusesSpeedsOutsideTheRange)
{
    struct Entry {
        const char *typed;
        const char *shown;
        bool taken; // the keyer is given the new speed
    };
    const Entry entries[] = {
        {"50", "40", false}, {"4", "40", false}, {"", "40", false}, {"45", "45", true}, {"5", "5", true}};
    Bytes speeds; // what the keyer has been given
    for (const Entry &e : entries) {
        SCOPED_TRACE(e.typed);
        ks.st.send(std::string("set 4012 ") + e.typed);
        ks.st.send("key 4012 \\r");
        EXPECT_EQ(ks.st.dump()[4012], std::string("edit 1 0 ") + e.shown);
        // Speeds asked for faster than the keyer takes them go out as the
        // latest: each one taken is on the line before the next is typed.
        if (e.taken) {
            speeds.insert(speeds.end(), {0x02, static_cast<uint8_t>(std::stoi(e.typed))});
            ASSERT_TRUE(ks.waitReceived(speeds, mark)) << hexText(since());
        }
    }
    expectSinceMark({0x02, 45, 0x02, 5});
}

TEST_F(OpenStation, MessageTokensBecomeKeyerBytes)
{
    ks.st.send("click 4002");
    expectSinceMark({'C', 'Q', ' ', 0x1A, 0x03, 'D', 'E'});
    EXPECT_TRUE(ks.st.expectAppends(4003, messageOne));
    EXPECT_EQ(ks.st.dump()[4003], "edit 1 0 " + sendBoxAfterOpenAnd("CQ [W03]DE"));
}

// Backspace takes back a unit and as much of the send box as it shows: the
// letters one by one, the wait as its whole token.
TEST_F(OpenStation, BackspaceTakesATokenBackWhole)
{
    ks.st.send("click 4002");
    ASSERT_TRUE(ks.st.expectAppends(4003, messageOne));
    for (const char *left : {"CQ [W03]D", "CQ [W03]", "CQ "}) {
        ks.st.send("key 4003 \\b");
        EXPECT_TRUE(ks.st.expect("text 1001 4003 " + sendBoxAfterOpenAnd(left))) << left;
    }
}

TEST_F(OpenStation, BadTokensShowTheirBoxesAndKeyNothing)
{
    ks.st.send("click 4004");
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(ks.st.expect("msgbox Error: Bad Buf Msg Cmd"));
    expectSinceMark({});
}

TEST_F(OpenStation, PushbuttonStartsMessageOneAndBreakInStopsIt)
{
    ks.control("button 1");
    EXPECT_TRUE(ks.st.expect("text 1001 4002 X"));
    ks.control("button -");
    EXPECT_TRUE(ks.st.expect("text 1001 4002 M1"));
    expectSinceMark({'C', 'Q', ' ', 0x1A, 0x03, 'D', 'E'});

    // A long message, and the operator takes over with the paddle.
    markNow();
    ks.st.send("click 4005");
    ASSERT_TRUE(ks.waitReceived({'P', 'A', 'R', 'I', 'S'}, mark));
    const size_t reported = ks.sent().size();
    ks.control("paddle L");
    ks.control("paddle -");
    // The run has ended: pushbutton 1 starts message one at once. The keyer
    // reports the button after the end of the break-in (idle, once the
    // paddle's sign is keyed), and the station takes its reports in order, so
    // message one starts only if the break-in has ended the run.
    ASSERT_TRUE(ks.waitLogged("tx", {0xC0}, reported));
    ks.control("button 1");
    ks.control("button -");
    const Bytes cq = {'C', 'Q'};
    EXPECT_TRUE(ks.waitReceived(cq, mark));
    const Bytes got = since();
    const auto sent = std::search(got.begin(), got.end(), cq.begin(), cq.end()) - got.begin();
    EXPECT_LT(sent, std::strlen("PARIS PARIS PARIS PARIS PARIS PARIS PARIS PARIS")) << hexText(got);
}

TEST_F(OpenStation, CloseReleasesSendsZarn1ModeThenCloseAndSavesTheConfiguration)
{
    ks.st.send("scroll 4054 down");
    ks.st.send("click 4011");
    EXPECT_TRUE(ks.st.expect("text 1001 4078 Local Zarn Closed"));
    expectSinceMark({
        0x02, 39,               // the speed
        0x0A,                   // clear
        0x00, 0x0A, 0x00, 0x03, // Zarn1 mode, close
    });
    const Bytes bytes = ks.st.dir.readConfig();
    ASSERT_EQ(bytes.size(), 1824u);
    EXPECT_EQ(bytes[9], 39); // the speed
    EXPECT_EQ(ks.st.finish(), 0);
}

TEST_F(OpenStation, ExitWhileAMessageRunsEndsTheProgram)
{
    ks.st.send("click 4005");
    ASSERT_TRUE(ks.waitReceived({'P', 'A'}, mark));
    ks.st.send("click 4080");
    EXPECT_EQ(ks.st.finish(), 0);
}

// However the program ends, it lets go of the transmitter first: a tune key
// goes up and a PTT that a message turned on goes off.
struct ExitCase {
    const char *name;
    const char *input; // what ends the program; "" for the end of input
    int signal;        // or a signal sent to it, its input left open; 0 for none
};

class ExitReleasesTheTransmitter : public OpenStation, public ::testing::WithParamInterface<ExitCase> {
protected:
    void exitTheProgram()
    {
        if (GetParam().signal) {
            EXPECT_EQ(ks.st.stopWith(GetParam().signal), 0);
            return;
        }
        if (*GetParam().input)
            ks.st.send(GetParam().input);
        EXPECT_EQ(ks.st.finish(), 0);
    }
};

TEST_P(ExitReleasesTheTransmitter, TuneKeyGoesUp)
{
    ks.st.send("click 4009");
    ASSERT_TRUE(ks.waitReceived({0x0B, 0x01}, mark));
    ASSERT_EQ(ks.keyerState("tune"), "1");
    markNow();
    exitTheProgram();
    const Bytes release = {
        0x0A,       // clear the keyer's buffer
        0x0B, 0x00, // key up
    };
    EXPECT_TRUE(ks.waitReceived(release, mark)) << hexText(since());
    EXPECT_EQ(hexText(since()), hexText(release));
    EXPECT_TRUE(ks.releasedFrom(mark));
    EXPECT_EQ(ks.keyerState("tune"), "0");
    EXPECT_EQ(ks.keyerState("ptt"), "0");
    EXPECT_EQ(ks.keyerState("key"), "0");
}

TEST_P(ExitReleasesTheTransmitter, MessagePttAndKeyDownGoOff)
{
    ks.st.send("click 4006"); // M4 begins with [P][K05]
    ASSERT_TRUE(ks.waitReceived({0x18, 0x01, 0x19, 0x05, 'P', 'A'}, mark));
    ASSERT_EQ(ks.keyerState("ptt"), "1");
    ASSERT_EQ(ks.keyerState("key"), "1");
    markNow();
    exitTheProgram();
    // PTT off, and for the key-down the keyer's session ended and begun again.
    EXPECT_TRUE(ks.waitReceived({0x0A, 0x18, 0x00, 0x00, 0x03, 0x00, 0x02}, mark)) << hexText(since());
    EXPECT_TRUE(ks.releasedFrom(mark));
    EXPECT_EQ(ks.keyerState("ptt"), "0");
    EXPECT_EQ(ks.keyerState("key"), "0");
}

INSTANTIATE_TEST_SUITE_P(Exits, ExitReleasesTheTransmitter,
                         ::testing::Values(ExitCase{"ExitButton", "click 4080", 0}, ExitCase{"CloseBox", "close", 0},
                                           ExitCase{"EndOfInput", "", 0}, ExitCase{"Terminated", "", SIGTERM},
                                           ExitCase{"Interrupted", "", SIGINT}),
                         [](const auto &row) { return std::string(row.param.name); });

// A run cut off by Close is over: it does not go on by itself after the
// next Open.
TEST_F(OpenStation, CloseEndsAMessageRun)
{
    ks.st.send("click 4005");
    ASSERT_TRUE(ks.waitReceived({'P', 'A'}, mark));
    ks.st.send("click 4011");
    ASSERT_TRUE(ks.st.expect("text 1001 4078 Local Zarn Closed"));
    markNow();
    ASSERT_TRUE(ks.open());
    const Bytes modes = ZARN2_MODES;
    ASSERT_TRUE(ks.waitReceived(modes, mark));
    ks.st.send("key 4003 z"); // typing: the only text the keyer gets now
    ASSERT_TRUE(ks.waitReceived({'Z'}, mark));
    const Bytes after = since();
    const auto end = std::search(after.begin(), after.end(), modes.begin(), modes.end()) + static_cast<long>(modes.size());
    EXPECT_EQ(hexText(Bytes(end, after.end())), hexText({'Z'}));
}

// The keyer is pulled out while the station is open: the connect log says
// which device went and why, the station shows the keyer closed (and waits
// for it: keyerheal_test), and Close, then Open with the keyer back, work
// as ever.
TEST_F(OpenStation, KeyerThatGoesAwayIsReported)
{
    child_stop(&ks.sim);
    EXPECT_TRUE(ks.st.expect("text 1001 4078 Local Zarn Closed"));
    EXPECT_TRUE(child_waitLine(&ks.st.child, "append 1001 4003 \\r\\nLocal Zarn lost: " + ks.portLink() + ": ", 5000, true));
    ks.st.send("click 4011");
    EXPECT_TRUE(ks.st.expect("text 1001 4011 Open"));
    ASSERT_TRUE(ks.startKeyer(simArgs));
    EXPECT_TRUE(ks.open());
    EXPECT_EQ(ks.st.finish(), 0);
}

// A keyer whose line takes no bytes (output suspended, as a USB keyer that
// stopped reading) fails the Open instead of freezing the window.
TEST(KeyerPort, LineThatTakesNothingFailsTheOpenAndTheWindowGoesOn)
{
    KeyedStation ks;
    ASSERT_TRUE(ks.start());
    const int line = open(ks.portLink().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(line, 0);
    ASSERT_EQ(tcflow(line, TCOOFF), 0);
    ks.st.send("click 4011");
    ASSERT_TRUE(ks.st.expect("append 1001 4003 \\r\\nThe keyer's port: " + ks.portLink(), 10000));
    auto ctls = ks.st.dump();
    const std::string tail = "Attach local Zarn: No Echo Response\\r\\nThe keyer's port: " + ks.portLink();
    EXPECT_TRUE(ctls[4003].ends_with(tail)) << ctls[4003];
    EXPECT_EQ(ctls[4011], "button 1 0 Open");
    ASSERT_EQ(tcflow(line, TCOON), 0);
    close(line);
    EXPECT_TRUE(ks.open());
    EXPECT_EQ(ks.st.finish(), 0);
}

// A message started with nothing open waits for a keyer; waiting costs no
// wake-ups (the heartbeat timer's aside), however long it lasts.
TEST(KeyerTyping, AMessageWaitingForAKeyerSleeps)
{
    KeyedStation ks;
    ks.configure([](StationConfig &c) { std::strcpy(c.msg1Buf, "CQ"); });
    ASSERT_TRUE(ks.st.start());
    ks.st.send("click 4002");
    ks.st.dump(); // the click has been handled
    const long before = processWakeups(ks.st.child.pid);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long woken = processWakeups(ks.st.child.pid) - before;
    EXPECT_LT(woken, 20) << "wake-ups in one second with a message waiting";
    EXPECT_EQ(ks.st.finish(), 0);
}

// Backspace takes back only what was keyed: nothing of the connect log.
TEST(KeyerTyping, WithoutAKeyerTypingShowsNothingAndBackspaceTakesNothing)
{
    KeyedStation ks;
    ks.configure([](StationConfig &) {});
    ASSERT_EQ(symlink("/nonexistent/keyer", ks.portLink().c_str()), 0);
    ASSERT_TRUE(ks.st.start());
    ks.st.send("key 4003 a");
    EXPECT_EQ(ks.st.dump()[4003], "edit 1 0 ");
    ks.st.send("click 4011"); // the failed open fills the send box with its log
    ASSERT_TRUE(openFailedOnItsPort(ks));
    const std::string box = ks.st.dump()[4003];
    ks.st.send("key 4003 a\\b");
    EXPECT_EQ(ks.st.dump()[4003], box);
    EXPECT_EQ(ks.st.finish(), 0);
}

// Text typed before a connect log line and after it: the second part starts
// a line of its own, and Backspace takes back the keyed letters, newest
// first, and nothing of the log line between them.
TEST(KeyerTyping, BackspacePassesOverTheConnectLog)
{
    const int port = freeLoopbackPort();
    KeyedStation ks;
    ks.configure([&](StationConfig &c) {
        c.netCfg = NETCFG_SERVER | NETCFG_IP_OVERRIDE | ROLE_CONTROLPOINT;
        std::strcpy(c.IPaddress, "127.0.0.1");
        c.IPport = port;
    });
    ASSERT_TRUE(ks.start());
    ASSERT_TRUE(ks.open());
    ASSERT_TRUE(ks.st.expect(SERVER_LISTENING));
    ks.st.send("key 4003 ab");
    ASSERT_TRUE(ks.st.expect("append 1001 4003 B"));
    RawPeer peer;
    ASSERT_TRUE(peer.connectTo(port));
    ASSERT_TRUE(ks.st.expect("text 1001 4076 Connected to Client."));
    const std::string logged = dumpedText(ks.st.dump()[4003]);
    const size_t typed = logged.rfind("AB");
    ASSERT_NE(typed, std::string::npos) << logged;
    ASSERT_NE(logged.find("Client 127.0.0.1:", typed), std::string::npos) << logged;
    ks.st.send("key 4003 c");
    ASSERT_TRUE(ks.st.expect("append 1001 4003 C"));
    EXPECT_EQ(dumpedText(ks.st.dump()[4003]), logged + "\\r\\nC");
    ks.st.send("key 4003 \\b\\b\\b");
    const std::string left = logged.substr(0, typed) + logged.substr(typed + 2);
    EXPECT_EQ(dumpedText(ks.st.dump()[4003]), left);
    EXPECT_EQ(ks.st.finish(), 0);
}

// The lines of the keyed log, without their times.
std::vector<std::string> keyedLogLines(const KeyedStation &ks)
{
    std::ifstream in(ks.st.dir.vantrelDir() + "/keyed.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.size() > 21 ? line.substr(21) : line); // "2025-03-01 14:02:11Z "
    return lines;
}

// Without the switch there is no keyed log.
TEST(KeyedLogSwitch, IsOffByDefault)
{
    KeyedStation ks;
    ASSERT_TRUE(ks.start());
    ASSERT_TRUE(ks.open());
    ks.st.send("key 4003 cq");
    ASSERT_TRUE(ks.st.expect("append 1001 4003 Q"));
    EXPECT_EQ(ks.st.finish(), 0);
    EXPECT_FALSE(std::filesystem::exists(ks.st.dir.vantrelDir() + "/keyed.log"));
}

// The window menu's switch: from then on the typed text, a message (as the
// send box shows it) and the connect log go to keyed.log, and the station
// remembers the switch at its next start, where it is turned off again.
TEST(KeyedLogSwitch, KeepsWhatIsKeyedAndTheConnectLogAndIsRemembered)
{
    KeyedStation ks;
    ks.configure([](StationConfig &c) { std::strcpy(c.msg1Buf, "cq [W03]de"); });
    ASSERT_TRUE(ks.startKeyer());
    ASSERT_TRUE(ks.st.start());
    const std::string path = ks.st.dir.vantrelDir() + "/keyed.log";
    ks.st.send("rclick 0 4203");
    ASSERT_TRUE(ks.st.expect("append 1001 4003 \\r\\nThe log of what is keyed goes to " + path));
    ASSERT_TRUE(ks.open());
    ks.st.send("key 4003 cq dex\\b");
    ASSERT_TRUE(ks.waitReceived({'C', 'Q', ' ', 'D', 'E'}));
    ks.st.send("click 4029");
    ks.st.send("click 4002");
    ASSERT_TRUE(ks.st.expectAppends(4003, {"C", "Q", " ", "[W03]", "D", "E"}));
    EXPECT_EQ(ks.st.finish(), 0);
    EXPECT_EQ(keyedLogLines(ks), (std::vector<std::string>{
                                     "log: The log of what is keyed goes to " + path,
                                     "log: --------------Begin Connect Log------------",
                                     "log: openComm: ",
                                     "log: Attach local Zarn: ",
                                     "log: Load local Zarn settings",
                                     "sent: CQ DE",
                                     "sent: CQ [W03]DE",
                                 }));

    ASSERT_TRUE(ks.st.start());
    ks.st.send("rclick 0");
    EXPECT_TRUE(ks.st.expect("menu 1001 4203 Stop the log of what is keyed"));
    ks.st.send("rclick 0 4203");
    EXPECT_TRUE(ks.st.expect("append 1001 4003 \\r\\nThe log of what is keyed stops: " + path));
    ks.st.send("rclick 0");
    EXPECT_TRUE(ks.st.expect("menu 1001 4203 Keep a log of what is keyed"));
    EXPECT_EQ(ks.st.finish(), 0);
    EXPECT_EQ(keyedLogLines(ks).back(), "log: The log of what is keyed stops: " + path);
}

TEST(LongSession, ConnectLogArrivesAsAppendsAndTheSendBoxKeepsItsNewestText)
{
    KeyedStation ks;
    ks.configure([](StationConfig &) {});
    ASSERT_EQ(symlink("/nonexistent/keyer", ks.portLink().c_str()), 0);
    ASSERT_TRUE(ks.st.start());
    const Child &out = ks.st.child;
    ASSERT_EQ(ks.st.dump()[4003], "edit 1 0 ");

    // Each line of the log of one failed Open lands at the end: an append
    // line carrying just that line.
    size_t from = out.lines.size();
    ks.st.send("click 4011");
    ASSERT_TRUE(openFailedOnItsPort(ks));
    const std::string onePress = dumpedText(ks.st.dump()[4003]);
    EXPECT_EQ(linesFrom(out, from, "text 1001 4003 "), 0);
    EXPECT_GE(linesFrom(out, from, "append 1001 4003 "), 4);
    EXPECT_EQ(rebuiltText(out, from, 4003, ""), onePress);

    // Presses enough to fill the box twice over: the oldest text goes, in
    // drops that show the whole text left, and each new log line still
    // lands at the end.
    const DlgTail tail = dlg_tail(CS_MULTILINE);
    const size_t presses = 2 * static_cast<size_t>(tail.most) / unescaped(onePress).size() + 1;
    from = out.lines.size();
    std::string everything = onePress;
    for (size_t i = 0; i < presses; ++i) {
        ks.st.send("click 4011");
        ASSERT_TRUE(openFailedOnItsPort(ks));
        everything += onePress;
    }
    const std::string box = dumpedText(ks.st.dump()[4003]);
    EXPECT_GE(linesFrom(out, from, "text 1001 4003 "), 2);
    EXPECT_EQ(rebuiltText(out, from, 4003, onePress), box);
    EXPECT_TRUE(everything.ends_with(box)) << box;
    const std::string bytes = unescaped(box);
    EXPECT_LE(bytes.size(), static_cast<size_t>(tail.most));
    EXPECT_GE(bytes.size(), static_cast<size_t>(tail.keep - 1));

    // The keyer is plugged in: a letter typed after the drops lands at the
    // end, and Backspace takes exactly it back.
    ASSERT_TRUE(ks.startKeyer());
    ASSERT_TRUE(ks.open());
    const std::string opened = unescaped(dumpedText(ks.st.dump()[4003]));
    ks.st.send("key 4003 q");
    ASSERT_TRUE(ks.waitReceived({'Q'}));
    ks.st.send("key 4003 \\b");
    EXPECT_TRUE(ks.st.expect("text 1001 4003 " + headless_escape(opened)));
    EXPECT_EQ(ks.st.finish(), 0);
}

// A station killed while it kept the transmitter keyed (Tune down, a
// message's PTT on and key down): the next station's Open lets go of all of
// it, whatever the keyer's open command lets go of, and its buttons read
// so.
TEST(KeyerOpenAfterAKill, LetsGoOfWhatTheKeyerWasLeftWith)
{
    KeyedStation ks;
    ks.configure([](StationConfig &c) { std::strcpy(c.msg1Buf, "[P][K09]EEEEEEEEEEEEEEEEEEEE"); });
    ASSERT_TRUE(ks.start());
    ASSERT_TRUE(ks.open());
    ks.st.send("click 4002");
    ASSERT_TRUE(ks.waitReceived({0x18, 0x01, 0x19, 0x09, 'E'}));
    ks.st.send("click 4009");
    ASSERT_TRUE(ks.waitReceived({0x0B, 0x01}));
    ASSERT_TRUE(eventually([&] { return ks.keyerState("tune") == "1" && ks.keyerState("pttout") == "1"; }));
    EXPECT_EQ(ks.st.stopWith(SIGKILL), 128 + SIGKILL);
    const size_t mark = ks.received().size();
    ASSERT_TRUE(ks.st.start());
    ASSERT_TRUE(ks.open());
    EXPECT_TRUE(ks.releasedFrom(mark, 3000));
    auto ctls = ks.st.dump();
    EXPECT_EQ(ctls[4009], "button 1 0 Tune");
    EXPECT_EQ(ctls[4010], "button 1 0 Pause");
    EXPECT_EQ(ks.st.finish(), 0);
}

// A keyer built on a board that restarts as its port opens answers only
// once it has started: the echo test is tried again until it does, and a
// letter typed right after the Open is keyed.
TEST(KeyerPort, KeyerThatRestartsAsItsPortOpensIsWaitedFor)
{
    KeyedStation ks;
    ks.model = KeyerModel::B;
    ks.configure([](StationConfig &c) { c.zarnState.modereg = MODE_SERIAL_ECHO; });
    ASSERT_TRUE(ks.startKeyer(modelArgs(KeyerModel::B, true)));
    ASSERT_TRUE(ks.st.start());
    ASSERT_TRUE(ks.open());
    ks.st.send("key 4003 e");
    EXPECT_TRUE(ks.st.expect("append 1001 4001 E"));
    EXPECT_EQ(ks.st.finish(), 0);
}

// Tune goes nowhere while no keyer is open and no link is up: its button
// stays as it was.
TEST(KeyerTyping, TuneWithoutAKeyerChangesNothing)
{
    KeyedStation ks;
    ks.configure([](StationConfig &c) { c.netCfg = NETCFG_NO_LOCAL_PORT; });
    ASSERT_TRUE(ks.st.start());
    ks.st.send("click 4009");
    EXPECT_EQ(ks.st.dump()[4009], "button 1 0 Tune");
    EXPECT_EQ(ks.st.finish(), 0);
}

// A run that ends inside a token leaves the parser there, but a Clear
// starts it afresh: the next message is keyed as it is written.
TEST_F(OpenStation, ClearStartsTheTokenParserAfresh)
{
    ks.st.send("click 4007"); // M6 ends inside [S
    ASSERT_TRUE(ks.waitReceived({'A', 'B'}, mark));
    ks.st.send("click 4029");
    ASSERT_TRUE(ks.waitReceived({0x0A}, mark));
    markNow();
    ks.st.send("click 4002");
    expectSinceMark({'C', 'Q', ' ', 0x1A, 0x03, 'D', 'E'});
    EXPECT_NE(ks.st.dump()[4003].find("CQ [W03]DE"), std::string::npos);
}

// A buffered speed of a message ends with the run: whether the message
// cancels it ([X], which some keyers take at once on arrival, so it must
// not reach them before what it follows is keyed) or not (the run then
// cancels it itself), afterwards the keyer keys at the speed the window
// shows.
struct RunSpeedCase {
    const char *name;
    const char *message;
};

class RunSpeed : public ::testing::TestWithParam<RunSpeedCase> {};

TEST_P(RunSpeed, KeyerAndSpeedBoxAgreeWhenTheRunEnds)
{
    KeyedStation ks;
    ks.configure([](StationConfig &c) {
        c.zarnState.modereg = MODE_SERIAL_ECHO;
        c.zarnState.speed = 20;
        std::strcpy(c.msg1Buf, GetParam().message);
    });
    ASSERT_TRUE(ks.start());
    ASSERT_TRUE(ks.open());
    ks.st.send("click 4002");
    ASSERT_TRUE(ks.st.expect("append 1001 4001 T", 10000)); // the last letter is keyed
    EXPECT_TRUE(eventually([&] { return ks.keyerState("bufwpm") == "0"; }, 5000)) << ks.keyerState("bufwpm");
    EXPECT_EQ(ks.keyerState("wpm"), "20");
    EXPECT_EQ(ks.st.dump()[4012], "edit 1 0 20");
    EXPECT_EQ(ks.st.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(Messages, RunSpeed,
                         ::testing::Values(RunSpeedCase{"CancelledByTheMessage", "[S30]TEST[X]"},
                                           RunSpeedCase{"LeftInForce", "[S30]TEST"}),
                         [](const auto &row) { return std::string(row.param.name); });

// A mark the keyer cannot report (a keyer that gives the wait bit only when
// asked) says nothing false: once the wait is over the Wait mark is blank,
// whatever it showed meanwhile.
TEST_F(OpenStation, WaitMarkIsBlankOnceTheWaitIsOver)
{
    ks.st.send("click 4002"); // cq [W03]de
    ASSERT_TRUE(ks.st.expect("append 1001 4001 E", 15000));
    EXPECT_TRUE(eventually([&] { return ks.st.dump()[4071] == "static 1 0  "; }));
}

TEST(KeyerOpenClose, QuickSuccessionLeavesNothingBehind)
{
    KeyedStation ks;
    ASSERT_TRUE(ks.start());
    for (int i = 0; i < 5; ++i) {
        ks.st.send("click 4011");
        ks.st.send("key 4003 e");
        ks.st.send("click 4002");
        ks.st.send("click 4011");
    }
    EXPECT_TRUE(ks.open());
    EXPECT_EQ(ks.st.finish(), 0);
}

} // namespace
