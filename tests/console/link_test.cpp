// SPDX-License-Identifier: GPL-3.0-or-later
// Two stations over the link on 127.0.0.1: vantrel-headless processes, each
// with zarnsim as its keyer, checked by their window texts and the exact
// bytes on both keyer lines.
#include "keyed_station.h"
#include "support/loopback.h"

#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A station's network set-up: its mode and role, the peer at 127.0.0.1.
void linkTo(StationConfig &c, int mode, int role, int port)
{
    c.netCfg = mode | role | (mode == NETCFG_SERVER ? NETCFG_IP_OVERRIDE : 0);
    std::strcpy(c.IPaddress, "127.0.0.1");
    c.IPport = port;
}


const Bytes ZARN2_MODES = {0x00, 0x0B, 0x00, 0x0F}; // the end of a keyer's open sequence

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

    void SetUp() override
    {
        cp.configure([&](StationConfig &c) {
            linkTo(c, cpMode(), ROLE_CONTROLPOINT, port);
            c.zarnState.pincfg = 0x07;
            std::strcpy(c.msg1Buf, "cq [W03]de");
            std::strcpy(c.msg3Buf, "PARIS PARIS PARIS PARIS PARIS PARIS PARIS PARIS");
        });
        rs.configure([&](StationConfig &c) { linkTo(c, rsMode(), ROLE_REMOTESIDE, port); });
        ASSERT_TRUE(rs.start());
        ASSERT_TRUE(cp.start());
        KeyedStation &server = rsMode() == NETCFG_SERVER ? rs : cp;
        KeyedStation &client = rsMode() == NETCFG_SERVER ? cp : rs;
        ASSERT_TRUE(server.open());
        ASSERT_TRUE(server.st.expect(SERVER_LISTENING));
        ASSERT_TRUE(client.open());
        ASSERT_TRUE(client.st.expect("text 1001 4076 Connected to server."));
        ASSERT_TRUE(server.st.expect("text 1001 4076 Connected to Client."));
        // The remote side's keyer has the control point's settings.
        ASSERT_TRUE(rs.waitReceived(remoteLoad()));
        ASSERT_TRUE(cp.waitReceived(ZARN2_MODES));
        mark();
    }

    void mark()
    {
        cpMark = cp.received().size();
        rsMark = rs.received().size();
    }

    // The load the control point's settings become at the remote side: PTT
    // and key output kept, sidetone off, serial echo on, paddle echo off.
    static Bytes remoteLoad()
    {
        return {0x0F, 0x04, 0x10, 0x05, 0x32, 0x00, 0x00, 0x05, 0x14, 0x00, 0x00, 0x00, 0x32, 0x32, 0x05, 0xFF, 0x07, 0x15};
    }
};

TEST_F(LinkedPair, SettingsArePushedAdjustedToEachStation)
{
    // The control point's own keyer: its settings without PTT and key output.
    const Bytes ownLoad = {0x0F, 0x00, 0x10, 0x05, 0x32, 0x00, 0x00, 0x05, 0x14, 0x00, 0x00, 0x00, 0x32, 0x32, 0x02, 0xFF, 0x07, 0x15};
    EXPECT_TRUE(cp.waitReceived(ownLoad)) << hexText(cp.received());
    EXPECT_TRUE(cp.st.expect("text 1001 4079 Remote Zarn Ver:23"));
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

TEST_F(LinkedPair, PaddlesOfTheRemoteSideKeyTheControlPoint)
{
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
    child_stop(&cp.st.child); // the control point dies
    EXPECT_TRUE(rs.st.expect("text 1001 4076 Connection Closed"));
    EXPECT_TRUE(rs.waitReceived({0x0B, 0x00}, rsMark));
    EXPECT_EQ(rs.keyerState("tune"), "0");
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
TEST(LinkConverse, PaddlesKeyEachOthersKeyer)
{
    const int port = freeLoopbackPort();
    KeyedStation a, b;
    a.configure([&](StationConfig &c) {
        linkTo(c, NETCFG_SERVER, ROLE_CONVERSE, port);
        c.zarnState.modereg = 0x40; // paddle echo
    });
    b.configure([&](StationConfig &c) {
        linkTo(c, NETCFG_CLIENT, ROLE_CONVERSE, port);
        c.zarnState.modereg = 0x40;
    });
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    ASSERT_TRUE(a.open());
    ASSERT_TRUE(a.st.expect(SERVER_LISTENING));
    ASSERT_TRUE(b.open());
    ASSERT_TRUE(b.st.expect("text 1001 4076 Connected to server."));
    ASSERT_TRUE(b.waitReceived(ZARN2_MODES));
    for (KeyedStation *from : {&a, &b}) {
        KeyedStation *to = from == &a ? &b : &a;
        const size_t mark = to->received().size();
        from->control("paddle L");
        EXPECT_TRUE(to->waitReceived({0x14, 0x02}, mark)) << hexText(to->received());
        from->control("paddle -");
        EXPECT_TRUE(to->waitReceived({0x14, 0x00}, mark)) << hexText(to->received());
        // The sign the paddle made (its length depends on how long it was
        // held) is echoed, shown where it was keyed and keyed at the peer.
        ASSERT_TRUE(child_waitLine(&from->st.child, "append 1001 4001 ", 5000, true));
        const std::string shown = from->st.child.lines.back();
        const uint8_t letter = static_cast<uint8_t>(shown.back());
        EXPECT_TRUE(to->waitReceived({0x14, 0x00, letter}, mark)) << shown << ": " << hexText(to->received());
    }
}

TEST(LinkClient, ServerThatIsNotRunningFailsTheConnection)
{
    KeyedStation cp;
    cp.configure([](StationConfig &c) { linkTo(c, NETCFG_CLIENT | NETCFG_NO_LOCAL_PORT, ROLE_CONTROLPOINT, freeLoopbackPort()); });
    ASSERT_TRUE(cp.st.start());
    cp.st.send("click 4011");
    EXPECT_TRUE(cp.st.expect("text 1001 4076 Failed to connect"));
    cp.st.send("click 4011");
    EXPECT_TRUE(cp.st.expect("text 1001 4076 Network Connection Closed"));
    EXPECT_EQ(cp.st.finish(), 0);
}

} // namespace
