// SPDX-License-Identifier: GPL-3.0-or-later
// Two stations over the link on 127.0.0.1: vantrel-headless processes, each
// with zarnsim as its keyer, checked by their window texts and the exact
// bytes on both keyer lines.
#include "keyed_station.h"
#include "support/eventually.h"
#include "support/handshake.h"
#include "support/linkrelay.h"
#include "support/loopback.h"
#include "support/tempdir.h"

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {




// A control point (the client) linked to a remote side (the server). The
// control point's settings: PTT, sidetone and key output 1 on (pincfg 0x07).
class LinkedPair : public ::testing::Test {
protected:
    KeyedStation cp; // control point
    KeyedStation rs; // remote side
    int port = freeLoopbackPort();
    size_t cpMark = 0, rsMark = 0;

    virtual int cpMode() const { return NETCFG_CLIENT; }
    virtual int rsMode() const { return NETCFG_SERVER; }
    virtual void editControlPoint(StationConfig &) const {}
    virtual std::vector<std::string> controlPointKeyer() const { return {}; }

    void SetUp() override
    {
        cp.configure([&](StationConfig &c) {
            linkTo(c, cpMode(), ROLE_CONTROLPOINT, port);
            c.zarnState.pincfg = 0x07;
            std::strcpy(c.msg1Buf, "cq [W03]de");
            std::strcpy(c.msg2Buf, "[P][K05]PARIS PARIS PARIS PARIS PARIS PARIS");
            std::strcpy(c.msg3Buf, "PARIS PARIS PARIS PARIS PARIS PARIS PARIS PARIS");
            std::strcpy(c.msg4Buf, "[P]CQ CQ DE TEST K[N]");
            editControlPoint(c);
        });
        rs.configure([&](StationConfig &c) { linkTo(c, rsMode(), ROLE_REMOTESIDE, port); });
        ASSERT_TRUE(rs.start());
        ASSERT_TRUE(cp.start(controlPointKeyer()));
        KeyedStation &server = rsMode() == NETCFG_SERVER ? rs : cp;
        KeyedStation &client = rsMode() == NETCFG_SERVER ? cp : rs;
        ASSERT_NO_FATAL_FAILURE(openLinked(server, client));
        ASSERT_TRUE(server.st.expect("text 1001 4076 Connected to Client."));
        if (secureLinkRun()) {
            ASSERT_TRUE(client.st.expect("text 1001 4069 Secure: vantrel-test"));
        }
        // The remote side's keyer has the control point's settings.
        ASSERT_TRUE(rs.waitReceived(remoteLoad()));
        ASSERT_TRUE(cp.waitReceived(PADDLE_REPORTS_ASKED));
        mark();
    }

    void mark()
    {
        cpMark = cp.received().size();
        rsMark = rs.received().size();
    }

    static Bytes remoteLoad() { return remoteLoadOfThePair(); }
};

TEST_F(LinkedPair, SettingsArePushedAdjustedToEachStation)
{
    // The control point's own keyer: its settings without PTT and key output.
    const Bytes ownLoad = {0x0F, 0x00, 0x10, 0x05, 0x32, 0x00, 0x00, 0x05, 0x14, 0x00, 0x00, 0x00, 0x32, 0x32, 0x02, 0xFF, 0x07, 0x15};
    EXPECT_TRUE(cp.waitReceived(ownLoad)) << hexText(cp.received());
    EXPECT_TRUE(cp.st.expect("text 1001 4079 Remote Zarn Ver:23"));
    // The control point connected right after the remote side's Open, while
    // a keyer that takes an argument after 00 0F could still wait for it:
    // the load reached the remote keyer whole, and keyed nothing.
    const Bytes load = remoteLoad();
    std::string record = hexText(Bytes(load.begin() + 1, load.begin() + 16));
    record.erase(std::remove(record.begin(), record.end(), ' '), record.end());
    EXPECT_EQ(rs.keyerState("settings"), record);
    EXPECT_TRUE(rs.quietSince(0));
}

// Backspace takes back text, never a command that lets an output go: the
// [N] at the end of a message that still waits at the remote side stays,
// and turns PTT off once the message is keyed; the send box keeps it too.
TEST_F(LinkedPair, BackspaceNeverTakesBackAMessagesPttOff)
{
    cp.st.send("click 4006"); // M4
    ASSERT_TRUE(cp.waitReceived({'K', 0x18, 0x00}, cpMark)) << hexText(cp.received());
    const std::string box = cp.st.dump()[4003];
    cp.st.send("key 4003 \\b");
    EXPECT_EQ(cp.st.dump()[4003], box);
    ASSERT_TRUE(rs.waitReceived({'K', 0x18, 0x00}, rsMark, 30000)) << hexText(rs.received());
    EXPECT_TRUE(eventually([&] { return rs.keyerState("buffer") == "0" && rs.keyerState("ptt") == "0"; }, 30000))
        << rs.outputsText();
    const Bytes got = rs.received();
    EXPECT_EQ(std::count(got.begin() + static_cast<long>(rsMark), got.end(), 0x08), 0) << hexText(got);
}

TEST_F(LinkedPair, TypingIsKeyedAtBothEndsAndTheRemoteEchoComesBack)
{
    cp.st.send("key 4003 ab");
    EXPECT_TRUE(rs.waitReceived({'A', 'B'}, rsMark)) << hexText(rs.received());
    EXPECT_TRUE(cp.waitReceived({'A', 'B'}, cpMark)) << hexText(cp.received());
    // The remote keyer echoes what it keys; the control point shows it.
    EXPECT_TRUE(cp.st.expect("append 1001 4001 A"));
    EXPECT_TRUE(cp.st.expect("append 1001 4001 B"));
}

TEST_F(LinkedPair, ControlsReachTheRemoteKeyer)
{
    cp.st.send("scroll 4054 up");
    EXPECT_TRUE(rs.waitReceived({0x02, 17}, rsMark));
    cp.st.send("click 4010"); // pause
    EXPECT_TRUE(rs.waitReceived({0x06, 0x01}, rsMark));
    cp.st.send("click 4009"); // tune
    EXPECT_TRUE(rs.waitReceived({0x0B, 0x01}, rsMark));
    cp.st.send("click 4029"); // clear: the buffer emptied, tune and pause off
    EXPECT_TRUE(rs.waitReceived({0x0A}, rsMark));
    EXPECT_TRUE(rs.waitReceived({0x0B, 0x00}, rsMark));
    EXPECT_TRUE(rs.waitReceived({0x06, 0x00}, rsMark));
    cp.st.send("click 4002");
    EXPECT_TRUE(rs.waitReceived({'C', 'Q', ' ', 0x1A, 0x03, 'D', 'E'}, rsMark)) << hexText(rs.received());
}

TEST_F(LinkedPair, TheRemoteSideRefusesItsOwnOperator)
{
    rs.st.send("key 4003 x");
    rs.st.send("click 4009");
    rs.st.send("click 4002");
    cp.st.send("key 4003 z"); // a fence: the control point's letter reaches the remote keyer
    ASSERT_TRUE(rs.waitReceived({'Z'}, rsMark));
    const Bytes all = rs.received();
    const Bytes after(all.begin() + static_cast<long>(rsMark), all.end());
    EXPECT_EQ(hexText(after), hexText({'Z'}));
}

TEST_F(LinkedPair, HeartbeatBlinksAndMeasuresTheRoundTrip)
{
    EXPECT_TRUE(cp.st.expect("text 1001 4081 +", 5000));
    EXPECT_TRUE(child_waitLine(&cp.st.child, "rtt ", 5000, true));
}

// A remote side's keyer echoes no paddle signs: one that reports no paddle
// states either gives its station nothing to relay.
TEST_F(LinkedPair, PaddlesOfTheRemoteSideKeyTheControlPoint)
{
    if (!rs.reportsPaddleStates())
        GTEST_SKIP() << "this keyer reports no paddle states, and at a remote side echoes no paddle signs";
    rs.control("paddle L");
    EXPECT_TRUE(cp.waitReceived({0x14, 0x02}, cpMark)) << hexText(cp.received());
    EXPECT_TRUE(rs.st.expect("text 1001 4084 L "));
    rs.control("paddle -");
    EXPECT_TRUE(cp.waitReceived({0x14, 0x00}, cpMark));
}

// The link goes down while the control point holds the remote transmitter's
// key down: the remote side lets it go.
TEST_F(LinkedPair, LinkLossReleasesTheRemoteTuneKey)
{
    cp.st.send("click 4009");
    ASSERT_TRUE(rs.waitReceived({0x0B, 0x01}, rsMark));
    ASSERT_EQ(rs.keyerState("tune"), "1");
    const size_t held = rs.received().size();
    child_stop(&cp.st.child); // the control point dies
    EXPECT_TRUE(rs.st.expect("text 1001 4076 Connection Closed"));
    EXPECT_TRUE(rs.waitReceived({0x0B, 0x00}, rsMark));
    EXPECT_TRUE(rs.releasedFrom(held));
    EXPECT_EQ(rs.keyerState("tune"), "0");
}

// A message from the control point turns PTT on and keys down at both
// keyers ([P][K05]); each way its hold ends lets go of both at whichever
// keyer a station still drives: after the clear, buffered PTT off, and for
// the key-down no zero-length key-down (19 00) but the end of the keyer's
// session (or its close).
enum class MessageEnd {
    CLEAR_AT_CONTROL_POINT,
    CLEAR_AT_REMOTE_SIDE,
    CONTROL_POINT_EXITS,
    REMOTE_SIDE_TERMINATED,
    REMOTE_SIDE_CLOSES
};

struct MessageEndCase {
    const char *name;
    MessageEnd end;
};

class MessageHoldEnds : public LinkedPair, public ::testing::WithParamInterface<MessageEndCase> {};

TEST_P(MessageHoldEnds, BothKeyersLetGo)
{
    cp.st.send("click 4004"); // M2
    const Bytes held = {0x18, 0x01, 0x19, 0x05, 'P'};
    ASSERT_TRUE(rs.waitReceived(held, rsMark)) << hexText(rs.received());
    ASSERT_TRUE(cp.waitReceived(held, cpMark)) << hexText(cp.received());
    for (KeyedStation *k : {&cp, &rs})
        ASSERT_TRUE(eventually([&] { return k->keyerState("ptt") == "1" && k->keyerState("key") == "1"; }));
    mark();
    switch (GetParam().end) {
    case MessageEnd::CLEAR_AT_CONTROL_POINT: cp.st.send("click 4029"); break;
    case MessageEnd::CLEAR_AT_REMOTE_SIDE: rs.st.send("click 4029"); break;
    case MessageEnd::CONTROL_POINT_EXITS: cp.st.send("click 4080"); break;
    case MessageEnd::REMOTE_SIDE_TERMINATED: EXPECT_EQ(rs.st.stopWith(SIGTERM), 0); break;
    case MessageEnd::REMOTE_SIDE_CLOSES: rs.st.send("click 4011"); break;
    }
    const Bytes clear = {0x0A}, pttOff = {0x18, 0x00}, sessionEnd = {0x00, 0x03}, keyUp = {0x19, 0x00};
    for (auto [k, from] : {std::pair{&cp, cpMark}, std::pair{&rs, rsMark}}) {
        SCOPED_TRACE(k == &cp ? "control point" : "remote side");
        ASSERT_TRUE(k->waitReceived(clear, from)) << hexText(k->received());
        const Bytes line = k->received();
        const size_t clearAt = static_cast<size_t>(std::search(line.begin() + static_cast<long>(from), line.end(),
                                                               clear.begin(), clear.end()) - line.begin());
        EXPECT_TRUE(k->waitReceived(concat({clear, pttOff}), clearAt)) << hexText(k->received());
        EXPECT_TRUE(k->waitReceived(sessionEnd, clearAt)) << hexText(k->received());
        KeyedStation *station = k; // a lambda takes no structured binding
        EXPECT_TRUE(eventually([&] { return station->keyerState("ptt") == "0" && station->keyerState("key") == "0"; }));
        EXPECT_TRUE(k->releasedFrom(clearAt));
        const Bytes after = k->received();
        EXPECT_EQ(std::search(after.begin() + static_cast<long>(clearAt), after.end(), keyUp.begin(), keyUp.end()),
                  after.end())
            << hexText(after);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, MessageHoldEnds,
    ::testing::Values(MessageEndCase{"ClearAtTheControlPoint", MessageEnd::CLEAR_AT_CONTROL_POINT},
                      MessageEndCase{"ClearAtTheRemoteSide", MessageEnd::CLEAR_AT_REMOTE_SIDE},
                      MessageEndCase{"ControlPointExits", MessageEnd::CONTROL_POINT_EXITS},
                      MessageEndCase{"RemoteSideTerminated", MessageEnd::REMOTE_SIDE_TERMINATED},
                      MessageEndCase{"RemoteSideCloses", MessageEnd::REMOTE_SIDE_CLOSES}),
    [](const auto &row) { return std::string(row.param.name); });
// The control point's keyer is unplugged while its operator holds a paddle
// and the remote transmitter is tuning: the remote side lets both go at
// once, though the link itself stays up.
TEST_F(LinkedPair, UnpluggedControlPointKeyerLetsTheRemotePaddleAndTuneGo)
{
    cp.st.send("click 4009");
    ASSERT_TRUE(rs.waitReceived({0x0B, 0x01}, rsMark));
    cp.control("paddle L"); // a keyer that reports no paddle states relays no paddle
    if (cp.reportsPaddleStates()) {
        ASSERT_TRUE(rs.waitReceived({0x14, 0x02}, rsMark));
        ASSERT_EQ(rs.keyerState("soft"), "L");
    }
    const size_t held = rs.received().size();
    child_stop(&cp.sim);
    ASSERT_TRUE(cp.st.expect("text 1001 4078 Local Zarn Closed"));
    if (cp.reportsPaddleStates()) {
        EXPECT_TRUE(rs.waitReceived({0x14, 0x00}, held)) << hexText(rs.received());
    }
    EXPECT_TRUE(rs.waitReceived({0x0B, 0x00}, held)) << hexText(rs.received());
    EXPECT_TRUE(rs.releasedFrom(held));
    EXPECT_EQ(rs.keyerState("soft"), "-");
    EXPECT_EQ(rs.keyerState("tune"), "0");
}

// A control point whose keyer echoes what its paddles key (Paddle Echo on).
class PaddlingControlPoint : public LinkedPair {
protected:
    virtual bool letterPaddle() const { return false; }
    void editControlPoint(StationConfig &c) const override
    {
        c.zarnState.modereg = 0x40;
        if (letterPaddle())
            c.netCfg |= NETCFG_LETTER_PADDLE;
    }
    // Waits until the control point's keyer has echoed a character (a byte
    // below 0x80 from it) after offset txMark; that character, or 0.
    uint8_t echoedSince(size_t txMark)
    {
        uint8_t echoed = 0;
        eventually([&] {
            const Bytes tx = cp.sent();
            for (size_t i = txMark; i < tx.size() && !echoed; ++i)
                if (tx[i] >= 0x20 && tx[i] < 0x80)
                    echoed = tx[i];
            return echoed != 0;
        });
        return echoed;
    }
    Bytes remoteSince() const
    {
        const Bytes all = rs.received();
        return Bytes(all.begin() + static_cast<long>(rsMark), all.end());
    }
};

// Without Letter Paddle the paddle states key the remote keyer; the letter
// the control point's keyer echoes for the same sign must not key it again.
// A keyer that reports no paddle states keys the remote keyer by its
// letters, as with Letter Paddle, and the connect log says why.
TEST_F(PaddlingControlPoint, SignGoesOnceAsPaddleStates)
{
    const size_t txMark = cp.sent().size();
    if (!cp.reportsPaddleStates()) {
        cp.control("paddle L");
        cp.control("paddle -");
        const uint8_t letter = echoedSince(txMark);
        ASSERT_NE(letter, 0);
        ASSERT_TRUE(rs.waitReceived({letter, ' '}, rsMark)); // the pause after it is a word's
        EXPECT_EQ(hexText(remoteSince()), hexText({letter, ' '}));
        EXPECT_NE(cp.st.dump()[4003].find("The keyer reports no paddle states"), std::string::npos);
        return;
    }
    cp.control("paddle L");
    ASSERT_TRUE(rs.waitReceived({0x14, 0x02}, rsMark));
    cp.control("paddle -");
    ASSERT_NE(echoedSince(txMark), 0);
    // A later paddle state goes the same way as the echo, after it: a fence.
    cp.control("paddle R");
    ASSERT_TRUE(rs.waitReceived({0x14, 0x01}, rsMark));
    EXPECT_EQ(hexText(remoteSince()), hexText({0x14, 0x02, 0x14, 0x00, 0x14, 0x01}));
    cp.control("paddle -");
}

class LetterPaddlingControlPoint : public PaddlingControlPoint {
protected:
    bool letterPaddle() const override { return true; }
};

// With Letter Paddle the letters go, and the paddle states do not; the
// pause after the last is a word's, and goes as a space.
TEST_F(LetterPaddlingControlPoint, SignGoesOnceAsItsLetter)
{
    const size_t txMark = cp.sent().size();
    cp.control("paddle L");
    cp.control("paddle -");
    const uint8_t letter = echoedSince(txMark);
    ASSERT_NE(letter, 0);
    ASSERT_TRUE(rs.waitReceived({letter, ' '}, rsMark));
    EXPECT_EQ(hexText(remoteSince()), hexText({letter, ' '}));
}

// With Letter Paddle a pause at the paddles of a word gap after a letter
// sends a space, and a letter gap none. The control point's keyer keys at
// 5 WPM (a dit of 240 ms), so that the next letter starts well within its
// letter gap, however busy the machine.
class SlowLetterPaddlingControlPoint : public LetterPaddlingControlPoint {
protected:
    std::vector<std::string> controlPointKeyer() const override { return {"--wpm", "5"}; }
};

TEST_F(SlowLetterPaddlingControlPoint, WordGapSendsASpaceALetterGapNone)
{
    size_t txMark = cp.sent().size();
    cp.control("paddle L");
    cp.control("paddle -");
    ASSERT_EQ(echoedSince(txMark), 'E');
    txMark = cp.sent().size();
    cp.control("paddle R"); // within the letter gap: the next letter, no space
    cp.control("paddle -");
    ASSERT_EQ(echoedSince(txMark), 'T');
    ASSERT_TRUE(rs.waitReceived({'E', 'T', ' '}, rsMark)) << hexText(remoteSince()); // a word's pause after the T
    EXPECT_EQ(hexText(remoteSince()), hexText({'E', 'T', ' '}));
}

// Exit at the control point closes the link; the server takes the next
// client.
TEST_F(LinkedPair, ExitEndsTheLinkAndTheServerTakesTheNextClient)
{
    cp.st.send("click 4080");
    EXPECT_EQ(cp.st.finish(), 0);
    EXPECT_TRUE(rs.st.expect("text 1001 4076 Connection Closed"));
    KeyedStation again;
    again.configure([&](StationConfig &c) { linkTo(c, NETCFG_CLIENT, ROLE_CONTROLPOINT, port); });
    ASSERT_TRUE(again.start());
    ASSERT_TRUE(again.open());
    EXPECT_TRUE(again.st.expect("text 1001 4076 Connected to server."));
    EXPECT_TRUE(rs.st.expect("text 1001 4076 Connected to Client."));
}

// Close releases everything; Open makes the link again.
TEST_F(LinkedPair, CloseThenOpenLinksAgain)
{
    cp.st.send("click 4011");
    EXPECT_TRUE(cp.st.expect("text 1001 4076 Network Connection Closed"));
    EXPECT_TRUE(rs.st.expect("text 1001 4076 Connection Closed"));
    rs.st.send("click 4011"); // the server, listening again, releases its port
    EXPECT_TRUE(rs.st.expect("text 1001 4076 Network Connection Closed"));
    ASSERT_TRUE(rs.open());
    EXPECT_TRUE(rs.st.expect(SERVER_LISTENING));
    ASSERT_TRUE(cp.open());
    EXPECT_TRUE(cp.st.expect("text 1001 4076 Connected to server."));
}

// The control point as the server: every new client gets its settings.
class ControlPointServes : public LinkedPair {
protected:
    int cpMode() const override { return NETCFG_SERVER; }
    int rsMode() const override { return NETCFG_CLIENT; }
};

TEST_F(ControlPointServes, EachClientGetsTheSettings)
{
    rs.st.send("click 4011"); // the remote side leaves
    ASSERT_TRUE(cp.st.expect("text 1001 4076 Connection Closed"));
    mark();
    ASSERT_TRUE(rs.open());
    ASSERT_TRUE(cp.st.expect("text 1001 4076 Connected to Client."));
    EXPECT_TRUE(rs.waitReceived(remoteLoad(), rsMark)) << hexText(rs.received());
}

// Two converse stations: what either operator keys on the paddles reaches
// the other's keyer, as paddle states and as the letters its keyer echoes.
// Links two converse stations, a the server and b the client, their keyers'
// mode register set to modereg.
void linkConversePair(KeyedStation &a, KeyedStation &b, uint8_t modereg)
{
    const int port = freeLoopbackPort();
    a.configure([&](StationConfig &c) {
        linkTo(c, NETCFG_SERVER, ROLE_CONVERSE, port);
        c.zarnState.modereg = modereg;
    });
    b.configure([&](StationConfig &c) {
        linkTo(c, NETCFG_CLIENT, ROLE_CONVERSE, port);
        c.zarnState.modereg = modereg;
    });
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    ASSERT_NO_FATAL_FAILURE(openLinked(a, b));
    // The server may take the connection after its client: a paddle moved
    // before then stays local.
    ASSERT_TRUE(a.st.expect("text 1001 4076 Connected to Client."));
    // Both keyers are open (in host mode) before either paddle moves.
    ASSERT_TRUE(a.waitReceived(PADDLE_REPORTS_ASKED));
    ASSERT_TRUE(b.waitReceived(PADDLE_REPORTS_ASKED));
}

TEST(LinkConverse, PaddlesKeyEachOthersKeyer)
{
    KeyedStation a, b;
    ASSERT_NO_FATAL_FAILURE(linkConversePair(a, b, 0x40)); // paddle echo
    for (KeyedStation *from : {&a, &b}) {
        KeyedStation *to = from == &a ? &b : &a;
        const size_t mark = to->received().size();
        const bool states = from->reportsPaddleStates();
        from->control("paddle L");
        if (states) {
            EXPECT_TRUE(to->waitReceived({0x14, 0x02}, mark)) << hexText(to->received());
        }
        from->control("paddle -");
        if (states) {
            EXPECT_TRUE(to->waitReceived({0x14, 0x00}, mark)) << hexText(to->received());
        }
        // The sign the paddle made (its length depends on how long it was
        // held) is echoed, shown where it was keyed and keyed at the peer
        // (after its states, from a keyer that reports them).
        ASSERT_TRUE(child_waitLine(&from->st.child, "append 1001 4001 ", 5000, true));
        const std::string shown = from->st.child.lines.back();
        const uint8_t letter = static_cast<uint8_t>(shown.back());
        const Bytes keyed = states ? Bytes{0x14, 0x00, letter} : Bytes{letter};
        EXPECT_TRUE(to->waitReceived(keyed, mark)) << shown << ": " << hexText(to->received());
    }
}

// A converse station whose keyer is unplugged while its paddle is held: the
// peer's keyer lets the paddle go at once.
TEST(LinkConverse, UnpluggedKeyerLetsThePeersPaddleGo)
{
    KeyedStation a, b;
    if (!b.reportsPaddleStates())
        GTEST_SKIP() << "this keyer reports no paddle states: there is no paddle state at the peer to let go of";
    ASSERT_NO_FATAL_FAILURE(linkConversePair(a, b, ZARN_FIRST_START_SETTINGS.modereg));
    const size_t mark = a.received().size();
    b.control("paddle L");
    ASSERT_TRUE(a.waitReceived({0x14, 0x02}, mark));
    const size_t held = a.received().size();
    child_stop(&b.sim);
    ASSERT_TRUE(b.st.expect("text 1001 4078 Local Zarn Closed"));
    EXPECT_TRUE(a.waitReceived({0x14, 0x00}, held)) << hexText(a.received());
    EXPECT_EQ(a.keyerState("soft"), "-");
}

// A server that is not running fails the connection, which is tried again
// with the wait counted down in the network status, until Close; after it
// nothing tries, though the server is there now.
TEST(LinkClient, ServerThatIsNotRunningIsTriedAgainUntilClose)
{
    KeyedStation cp;
    const int port = freeLoopbackPort();
    cp.configure([&](StationConfig &c) { linkTo(c, NETCFG_CLIENT | NETCFG_NO_LOCAL_PORT, ROLE_CONTROLPOINT, port); });
    ASSERT_TRUE(cp.st.start());
    cp.st.send("click 4011");
    EXPECT_TRUE(cp.st.expect("text 1001 4011 Close"));
    EXPECT_TRUE(cp.st.expect("text 1001 4076 Failed to connect"));
    EXPECT_TRUE(cp.st.expect("append 1001 4003 \\r\\nFailed to connect: Connection refused"));
    EXPECT_TRUE(cp.st.expect("text 1001 4076 Reconnecting in 2 s"));
    EXPECT_TRUE(cp.st.expect("append 1001 4003 \\r\\nConnect to Server, try 2", 5000));
    EXPECT_TRUE(cp.st.expect("text 1001 4076 Reconnecting in 4 s"));
    EXPECT_TRUE(cp.st.expect("text 1001 4076 Reconnecting in 2 s", 5000));
    cp.st.send("click 4011");
    EXPECT_TRUE(cp.st.expect("text 1001 4076 Network Connection Closed"));
    const int listening = loopbackListener(port);
    ASSERT_GE(listening, 0);
    pollfd p{listening, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 3000), 0) << "a try after Close";
    close(listening);
    EXPECT_EQ(cp.st.finish(), 0);
}

// A control point whose remote side went away (killed, then started again
// as its service manager would) links again by itself: the network status
// counts down to each try, the settings and the greeting go again, and
// what its operator typed meanwhile is not sent.
TEST(ControlPointReconnects, ToARemoteSideThatRestarts)
{
    KeyedStation cp, rs;
    const int port = freeLoopbackPort();
    configurePair(cp, rs, port);
    ASSERT_TRUE(rs.startKeyer());
    ASSERT_TRUE(rs.st.start({"--serve"}, CHILD_INPUT_CLOSED));
    ASSERT_TRUE(rs.st.expect("Activate Async Mode"));
    ASSERT_TRUE(cp.start());
    ASSERT_TRUE(cp.open());
    ASSERT_TRUE(cp.st.expect("text 1001 4076 Connected to server."));
    const Bytes remoteLoad = remoteLoadOfThePair();
    ASSERT_TRUE(rs.waitReceived(remoteLoad));

    EXPECT_EQ(rs.st.stopWith(SIGKILL), 128 + SIGKILL);
    ASSERT_TRUE(cp.st.expect("text 1001 4076 Reconnecting in 2 s"));
    cp.st.send("key 4003 x"); // the link is down: only the control point's own keyer
    const size_t mark = rs.received().size();
    ASSERT_TRUE(rs.st.start({"--serve"}, CHILD_INPUT_CLOSED));
    ASSERT_TRUE(cp.st.expect("text 1001 4076 Connected to server.", 15000));
    EXPECT_TRUE(rs.waitReceived(remoteLoad, mark)) << hexText(rs.received());
    EXPECT_TRUE(cp.st.expect("text 1001 4079 Remote Zarn Ver:23"));
    cp.st.send("key 4003 z");
    ASSERT_TRUE(rs.waitReceived({'Z'}, mark));
    const Bytes after = rs.received();
    EXPECT_EQ(std::count(after.begin() + static_cast<long>(mark), after.end(), 'X'), 0) << hexText(after);
    EXPECT_EQ(cp.st.finish(), 0);
}

// A partition of the network longer than the silence rule: both stations
// end the link, the control point's tries are refused until the network
// heals, and then it links again by itself; what its operator typed during
// the partition is never keyed.
TEST(ControlPointReconnects, AfterAPartitionLongerThanTheSilenceRule)
{
    KeyedStation cp, rs;
    const int port = freeLoopbackPort();
    LinkRelay relay;
    std::string why;
    ASSERT_TRUE(relay.start(port, &why)) << why;
    configurePair(cp, rs, relay.port());
    rs.configure([&](StationConfig &c) { linkTo(c, NETCFG_SERVER, ROLE_REMOTESIDE, port); });
    ASSERT_TRUE(rs.start());
    ASSERT_TRUE(cp.start());
    ASSERT_NO_FATAL_FAILURE(openLinked(rs, cp));
    ASSERT_TRUE(rs.waitReceived(remoteLoadOfThePair()));

    relay.partition();
    cp.st.send("key 4003 xxx");
    ASSERT_TRUE(rs.st.expect("text 1001 4076 Connection Closed", 20000));
    ASSERT_TRUE(cp.st.expect("text 1001 4076 Reconnecting in 2 s", 20000));
    const size_t mark = rs.received().size();
    relay.heal();
    ASSERT_TRUE(cp.st.expect("text 1001 4076 Connected to server.", 20000));
    ASSERT_TRUE(rs.waitReceived(remoteLoadOfThePair(), mark));
    cp.st.send("key 4003 z");
    ASSERT_TRUE(rs.waitReceived({'Z'}, mark));
    const Bytes keyed = rs.received();
    EXPECT_EQ(std::count(keyed.begin(), keyed.end(), 'X'), 0) << hexText(keyed);
    EXPECT_EQ(cp.st.finish(), 0);
}

// A client whose resolver cannot be reached (its own mount namespace gives
// it a resolv.conf that names a server nobody runs): a dotted address still
// links, named by itself, and a host name fails with the resolver's real
// code and words.
class ClientWithoutResolver : public ::testing::Test {
protected:
    TempDir dir;
    KeyedStation cp;

    void SetUp() override
    {
        if (std::system("unshare --mount true 2>/dev/null") != 0)
            GTEST_SKIP() << "needs unshare --mount (root, or CAP_SYS_ADMIN) to give the station its own resolv.conf";
        std::ofstream(dir / "resolv.conf") << "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n";
        cp.st.launcher = {"/usr/bin/unshare", "--mount", "/bin/sh", "-c", "mount --bind \"$0\" /etc/resolv.conf && exec \"$@\"",
                          dir / "resolv.conf"};
    }
    void startClient(const char *address, int port)
    {
        cp.configure([&](StationConfig &c) {
            linkTo(c, NETCFG_CLIENT | NETCFG_NO_LOCAL_PORT, ROLE_CONTROLPOINT, port);
            std::strcpy(c.IPaddress, address);
        });
        ASSERT_TRUE(cp.st.start());
        cp.st.send("click 4011");
    }
};

TEST_F(ClientWithoutResolver, DottedAddressLinksNamedByItself)
{
    const int port = freeLoopbackPort();
    const int listening = loopbackListener(port, 0x7F000002); // 127.0.0.2: no name in /etc/hosts
    ASSERT_GE(listening, 0);
    ASSERT_NO_FATAL_FAILURE(startClient("127.0.0.2", port));
    EXPECT_TRUE(cp.st.expect("append 1001 4003 \\r\\nOfficial name: 127.0.0.2"));
    EXPECT_TRUE(cp.st.expect("text 1001 4076 Connected to server."));
    close(listening);
}

TEST_F(ClientWithoutResolver, HostNameFailsWithTheResolversCode)
{
    ASSERT_NO_FATAL_FAILURE(startClient("nosuchhost", freeLoopbackPort()));
    EXPECT_TRUE(cp.st.expect("append 1001 4003 \\r\\nFunction failed with error: " + std::to_string(EAI_AGAIN) +
                             " (Temporary failure in name resolution)"));
}

} // namespace
