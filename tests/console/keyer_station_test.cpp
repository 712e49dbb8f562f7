// One station at work with its keyer: vantrel-headless with zarnsim on port
// 1, checked by the connect log, the window's texts and the exact bytes on
// the keyer line.
#include "keyed_station.h"
#include "support/eventually.h"
#include "support/handshake.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

const Bytes firstStartLoad = {
    0x0F,                                    // load command
    0x00, 0x10, 0x05, 0x32, 0x00, 0x00,      // modereg, speed 16, stconst, weight, leadin, tail
    0x05, 0x14, 0x00, 0x00, 0x00, 0x32,      // minwpm 5, wpmrange 20, xtnd, kcomp, farns, sampadj
    0x32, 0x00, 0xFF,                        // ditdahratio, pincfg, potrange
    0x07,                                    // speed-pot request
    0x15,                                    // status request
};

std::string sendBoxAfterOpen()
{
    return "\\r\\n--------------Begin Connect Log------------\\r\\nopenComm: \\r\\nAttach local Zarn: \\r\\nLoad local Zarn settings";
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
    const Bytes expected = concat({HANDSHAKE, firstStartLoad, c.mode});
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
                      RevisionCase{22, "Local Zarn2 V22 OnLine", {0x00, 0x0B, 0x00, 0x0F}}),
    [](const auto &row) { return "V" + std::to_string(row.param.revision); });

struct FailureCase {
    const char *name;
    std::vector<std::string> simArgs;
    const char *logTail; // how the connect log ends
};

class KeyerAttachFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(KeyerAttachFailure, IsLoggedAndReleasesThePortForTheNextOpen)
{
    const FailureCase &c = GetParam();
    KeyedStation ks;
    ASSERT_TRUE(ks.start(c.simArgs));
    ks.st.send("click 4011");
    auto ctls = ks.st.dump();
    const std::string box = ctls[4003];
    EXPECT_EQ(box.substr(box.size() - std::strlen(c.logTail)), c.logTail) << box;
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
        });
        ASSERT_TRUE(ks.start(simArgs));
        ASSERT_TRUE(ks.open());
        ASSERT_TRUE(ks.waitReceived({0x00, 0x0B, 0x00, 0x0F}));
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
    EXPECT_TRUE(ks.st.expect("text 1001 4003 " + sendBoxAfterOpen() + "AB"));
    expectSinceMark({'A', 'B'});
    EXPECT_TRUE(ks.st.expect("text 1001 4001 AB"));
}

// A keyer that stops the flow once two bytes wait in it, and lets it go
// again once its buffer is empty.
class FlowStoppedStation : public OpenStation {
protected:
    FlowStoppedStation() { simArgs = {"--xoff-high", "1", "--xoff-low", "1"}; }

    // Pauses the keyer and gives it two letters, which it holds: flow stop.
    void stopTheFlow()
    {
        ks.st.send("click 4010");
        ASSERT_TRUE(ks.waitReceived({0x06, 0x01}, mark));
        ks.st.send("key 4003 qr");
        ASSERT_TRUE(ks.waitSent(0xC1));
    }
};

TEST_F(FlowStoppedStation, BackspaceTakesBackTheLastQueuedCharacter)
{
    stopTheFlow();
    ks.st.send("key 4003 xy\\b");
    EXPECT_TRUE(ks.st.expect("text 1001 4003 " + sendBoxAfterOpen() + "QRX"));
    ks.st.send("click 4010"); // go: the keyer keys its letters and takes more
    expectSinceMark({0x06, 0x01, 'Q', 'R', 0x06, 0x00, 'X'});
}

TEST_F(FlowStoppedStation, OneMessageRunsAtATimeAndClearEndsIt)
{
    stopTheFlow();
    ks.st.send("click 4005"); // M3 fills the ring until it must hold back
    const std::string held = "PARIS PARIS PARIS PARIS PARIS PARIS PARIS P"; // 43 bytes
    ASSERT_TRUE(ks.st.expect("text 1001 4003 " + sendBoxAfterOpen() + "QR" + held));
    ks.st.send("click 4002"); // ignored while M3 runs
    ks.st.send("click 4029"); // Clear: the run ends, the ring and the keyer empty
    EXPECT_TRUE(ks.st.expect("text 1001 4003 "));
    ks.st.send("click 4002");
    EXPECT_TRUE(ks.st.expect("text 1001 4003 CQ \\x1A\\x03DE"));
    expectSinceMark({
        0x06, 0x01, 'Q', 'R',               // paused keyer, two letters: flow stop
        0x0A,                               // clear
        0x06, 0x00,                         // go
        'C', 'Q', ' ', 0x1A, 0x03, 'D', 'E', // M1, once M3 is over
    });
}

TEST_F(OpenStation, BackspaceOnAnEmptyRingGoesToTheKeyer)
{
    ks.st.send("key 4003 \\b");
    expectSinceMark({0x08});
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
    // Clear asks for go and key up after the clear itself; they reach the
    // keyer in one pass (key up first) or in two (go first).
    const Bytes pauseTuneClear = {0x06, 0x01, 0x0B, 0x01, 0x0A};
    const Bytes upThenGo = {0x0B, 0x00, 0x06, 0x00}, goThenUp = {0x06, 0x00, 0x0B, 0x00};
    ASSERT_TRUE(ks.waitReceived({0x0A}, mark));
    ASSERT_TRUE(eventually([&] { return since().size() >= 9; })) << hexText(since());
    Bytes got = ks.receivedThroughFence(mark);
    ASSERT_EQ(got.size(), 9u) << hexText(got);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 5), pauseTuneClear) << hexText(got);
    const Bytes tail(got.begin() + 5, got.end());
    EXPECT_TRUE(tail == upThenGo || tail == goThenUp) << hexText(got);
    auto ctls = ks.st.dump();
    EXPECT_EQ(ctls[4010], "button 1 0 Pause");
    EXPECT_EQ(ctls[4003], "edit 1 0 ");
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
    };
    const Entry entries[] = {{"50", "40"}, {"4", "40"}, {"", "40"}, {"45", "45"}, {"5", "5"}};
    for (const Entry &e : entries) {
        SCOPED_TRACE(e.typed);
        ks.st.send(std::string("set 4012 ") + e.typed);
        ks.st.send("key 4012 \\r");
        EXPECT_EQ(ks.st.dump()[4012], std::string("edit 1 0 ") + e.shown);
    }
    expectSinceMark({0x02, 45, 0x02, 5});
}

TEST_F(OpenStation, MessageTokensBecomeKeyerBytes)
{
    ks.st.send("click 4002");
    expectSinceMark({'C', 'Q', ' ', 0x1A, 0x03, 'D', 'E'});
    EXPECT_TRUE(ks.st.expect("text 1001 4003 " + sendBoxAfterOpen() + "CQ \\x1A\\x03DE"));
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

TEST_F(OpenStation, CloseSendsZarn1ModeThenCloseAndSavesTheConfiguration)
{
    ks.st.send("scroll 4054 down");
    ks.st.send("click 4011");
    EXPECT_TRUE(ks.st.expect("text 1001 4078 Local Zarn Closed"));
    expectSinceMark({0x02, 39, 0x00, 0x0A, 0x00, 0x03});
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

TEST(KeyerTyping, WithoutAKeyerTypingShowsNothingButBackspaceStillDeletes)
{
    KeyedStation ks;
    ks.configure([](StationConfig &) {});
    ASSERT_EQ(symlink("/nonexistent/keyer", ks.portLink().c_str()), 0);
    ASSERT_TRUE(ks.st.start());
    ks.st.send("key 4003 a");
    EXPECT_EQ(ks.st.dump()[4003], "edit 1 0 ");
    ks.st.send("click 4011"); // the failed open fills the send box with its log
    const std::string box = ks.st.dump()[4003];
    ks.st.send("key 4003 a\\b");
    EXPECT_EQ(ks.st.dump()[4003], box.substr(0, box.size() - 1));
    EXPECT_EQ(ks.st.finish(), 0);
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
