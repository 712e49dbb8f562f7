// SPDX-License-Identifier: GPL-3.0-or-later
// Every character reaches the remote keyer once and in order: a remote side
// (vantrel-headless, the server) whose keyer is zarnsim keying slower than
// text arrives, so that its own buffer fills and it stops the flow, fed by a
// raw peer or by a real control point over 127.0.0.1. And a keyer opened
// again starts from a known state.
#include "keyed_station.h"
#include "remote_and_peer.h"
#include "raw_peer.h"
#include "support/counters.h"
#include "support/handshake.h"
#include "support/loopback.h"
#include "support/sanitized.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The remote keyer: about 130 characters a second, slower than the keyer
// line takes them, so its 128-byte buffer fills and it reports flow stop.
const std::vector<std::string> SLOW_KEYER = {"--wpm", "2000"};
// Keying a few hundred characters at that speed, on a loaded machine.
constexpr int KEYED_MS = 60000;

enum : uint8_t {
    CHAR = 0x22, PING = 0x26, CLEARBUF = 0x27, BACKSPACE = 0x2A, VERSION = 0x33, STATUS = 0x36, PINGREPLY = 0x37,
};

// n characters of text, none like its neighbours.
std::string textOf(size_t n)
{
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string t;
    for (size_t i = 0; i < n; ++i)
        t += letters[(i + i / letters.size()) % letters.size()];
    return t;
}

Bytes bytesOf(const std::string &s) { return Bytes(s.begin(), s.end()); }

Bytes charPackets(const std::string &text)
{
    Bytes all;
    for (char c : text) {
        const Bytes p = packet(CHAR, static_cast<uint8_t>(c));
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// A remote side with a slow keyer and a raw peer connected to it.
class SlowRemoteAndPeer : public RemoteSideAndRawPeer {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openRemoteSide(SLOW_KEYER));
        ASSERT_NO_FATAL_FAILURE(connectPeer(peer));
    }
    // Waits until the keyer line ends with text since the mark.
    bool keyed(const std::string &text) { return rs.waitReceived(bytesOf(text), mark, KEYED_MS); }
    // The same, for text that takes longer to key than a remote side waits
    // for a silent control point: the peer sends a heartbeat each second.
    bool keyedWhileHeard(const std::string &text)
    {
        for (int waited = 0; waited < KEYED_MS; waited += 1000) {
            if (rs.waitReceived(bytesOf(text), mark, 1000))
                return true;
            peer.sendBytes(packet(PING, 0));
        }
        return false;
    }
};

TEST_F(SlowRemoteAndPeer, BurstOf300IsKeyedOnceAndInOrder)
{
    const std::string text = textOf(300);
    peer.sendBytes(charPackets(text));
    ASSERT_TRUE(keyed(text)) << hexText(since());
    EXPECT_EQ(hexText(since()), hexText(bytesOf(text)));
    // The keyer did stop the flow, and dropped nothing.
    EXPECT_NE(rs.keyerState("dropped"), "");
    EXPECT_EQ(rs.keyerState("dropped"), "0");
}

// Above the high mark the peer is told to stop (the flow-stop bit of
// PKT_STATUS), and below the low mark to go on; nothing is lost meanwhile.
TEST_F(SlowRemoteAndPeer, FlowStopCoversTheBacklog)
{
    const std::string text = textOf(1000);
    peer.sendBytes(charPackets(text));
    Bytes p;
    do
        p = peer.readPacket(STATUS);
    while (!p.empty() && !(p[2] & 0x01));
    ASSERT_FALSE(p.empty()) << "no flow stop came";
    do
        p = peer.readPacket(STATUS);
    while (!p.empty() && (p[2] & 0x01));
    ASSERT_FALSE(p.empty()) << "the flow stop did not clear";
    ASSERT_TRUE(keyedWhileHeard(text));
    EXPECT_EQ(hexText(since()), hexText(bytesOf(text)));
}

// What waits when a Backspace, a Clear or the end of the link comes; a
// character sent afterwards (over a new link for the last) proves that
// nothing of it reached the keyer in between.
TEST_F(SlowRemoteAndPeer, BackspaceTakesBackExactlyOneOf200Waiting)
{
    const std::string text = textOf(200);
    Bytes burst = charPackets(text);
    for (const Bytes &p : {packet(BACKSPACE, 0), packet(CHAR, '#')})
        burst.insert(burst.end(), p.begin(), p.end());
    peer.sendBytes(burst);
    const std::string wanted = text.substr(0, 199) + "#";
    ASSERT_TRUE(keyed("#")) << hexText(since());
    EXPECT_EQ(hexText(since()), hexText(bytesOf(wanted)));
}

TEST_F(SlowRemoteAndPeer, ClearWith250WaitingKeysNoneOfThemAfterwards)
{
    const std::string text = textOf(250);
    Bytes burst = charPackets(text);
    for (const Bytes &p : {packet(CLEARBUF, 0), packet(CHAR, '#')})
        burst.insert(burst.end(), p.begin(), p.end());
    peer.sendBytes(burst);
    ASSERT_TRUE(keyed("#")) << hexText(since());
    const Bytes got = since();
    const auto clear = std::find(got.begin(), got.end(), 0x0A);
    ASSERT_NE(clear, got.end()) << hexText(got);
    const Bytes before(got.begin(), clear);
    EXPECT_EQ(hexText(before), hexText(bytesOf(text.substr(0, before.size()))));
    EXPECT_LT(before.size(), text.size());
    // After the clear nothing but the new character: no buffered command had
    // gone out, so the release lets go of nothing more.
    EXPECT_EQ(hexText(Bytes(clear, got.end())), hexText({0x0A, '#'}));
}

TEST_F(SlowRemoteAndPeer, LinkEndWith300WaitingKeysNoneOfThemAfterwards)
{
    const std::string text = textOf(300);
    peer.sendBytes(charPackets(text));
    ASSERT_TRUE(rs.waitReceived(bytesOf(text.substr(0, 10)), mark));
    peer.leave();
    ASSERT_TRUE(rs.st.expect("text 1001 4076 Connection Closed"));
    RawPeer next;
    ASSERT_TRUE(next.connectTo(port));
    ASSERT_TRUE(rs.st.expect("text 1001 4076 Connected to Client."));
    next.sendBytes(packet(CHAR, '#'));
    ASSERT_TRUE(keyed("#")) << hexText(since());
    Bytes got = since();
    // Text before the clear, then nothing of it: only the new link's settings
    // load (not text) before the character.
    const auto clear = std::find(got.begin(), got.end(), 0x0A);
    ASSERT_NE(clear, got.end()) << hexText(got);
    const Bytes before(got.begin(), clear);
    EXPECT_EQ(hexText(before), hexText(bytesOf(text.substr(0, before.size()))));
    EXPECT_LT(before.size(), text.size());
    // After the clear: the new link's settings load (0F, 15 bytes, 07 15),
    // then the character.
    const Bytes after(clear + 1, got.end());
    ASSERT_EQ(after.size(), 19u) << hexText(after);
    EXPECT_EQ(after.front(), 0x0F) << hexText(after);
    EXPECT_EQ(hexText(Bytes(after.begin() + 16, after.end())), hexText({0x07, 0x15, '#'}));
}

// A peer that ignores the flow stop: 100,000 characters. The station goes on
// answering, its memory stays flat, and the log says how many were dropped.
TEST_F(SlowRemoteAndPeer, FloodIsDroppedWithOneLogLine)
{
    const long rssBefore = processRssKb(rs.st.child.pid);
    const std::string text = textOf(100000);
    peer.sendBytes(charPackets(text));
    peer.sendBytes(packet(PING, 9));
    EXPECT_EQ(hexText(peer.readPacket(PINGREPLY)), hexText(packet(PINGREPLY, 9)));
    const std::string logged = "append 1001 4003 \\r\\nKeyer queue full: ";
    ASSERT_TRUE(child_waitLine(&rs.st.child, logged, 15000, true));
    const long dropped = std::stol(rs.st.child.lines.back().substr(logged.size()));
    // The backlog's 4 KB and what the keyer took meanwhile were kept.
    EXPECT_GT(dropped, 90000);
    EXPECT_LT(dropped, 100000 - 4096);
    if (!SANITIZED) {
        EXPECT_LT(processRssKb(rs.st.child.pid) - rssBefore, 400);
    }
}

// The remote keyer goes away: the peer is told to stop, and that the keyer
// is closed (version 255).
TEST_F(SlowRemoteAndPeer, VanishedKeyerStopsThePeer)
{
    child_stop(&rs.sim);
    Bytes p;
    do
        p = peer.readPacket(STATUS);
    while (!p.empty() && !(p[2] & 0x01));
    EXPECT_FALSE(p.empty()) << "no flow stop came";
    EXPECT_EQ(hexText(peer.readPacket(VERSION)), hexText(packet(VERSION, 255)));
}

// A control point (the client) and a remote side (the server), both keyers
// slow; the control point's own keyer keys its copy of the text.
class SlowLinkedPair : public ::testing::Test {
protected:
    KeyedStation cp, rs;
    int port = freeLoopbackPort();
    size_t cpMark = 0, rsMark = 0;
    const std::string message = textOf(240);

    void SetUp() override
    {
        cp.configure([&](StationConfig &c) {
            c.netCfg = NETCFG_CLIENT | ROLE_CONTROLPOINT;
            std::strcpy(c.IPaddress, "127.0.0.1");
            c.IPport = port;
            c.zarnState.pincfg = 0x07;
            std::strcpy(c.msg1Buf, message.c_str());
        });
        rs.configure([&](StationConfig &c) { linkTo(c, NETCFG_SERVER, ROLE_REMOTESIDE, port); });
        ASSERT_TRUE(rs.start(SLOW_KEYER));
        ASSERT_TRUE(cp.start(SLOW_KEYER));
        ASSERT_NO_FATAL_FAILURE(openLinked(rs, cp));
        ASSERT_TRUE(rs.st.expect("text 1001 4076 Connected to Client."));
        ASSERT_TRUE(cp.st.expect("text 1001 4079 Remote Zarn Ver:23"));
        // Both keyers loaded for the link: the remote one with the control
        // point's settings (PTT and key output, serial echo on, and paddle
        // echo for the timed keying both announced), the control point's own
        // without PTT and key output.
        ASSERT_TRUE(rs.waitReceived({0x0F, 0x44, 0x10, 0x05, 0x32, 0x00, 0x00, 0x05, 0x14, 0x00, 0x00, 0x00, 0x32,
                                     0x32, 0x05, 0xFF, 0x07, 0x15}));
        ASSERT_TRUE(cp.waitReceived({0x0F, 0x00, 0x10, 0x05, 0x32, 0x00, 0x00, 0x05, 0x14, 0x00, 0x00, 0x00, 0x32,
                                     0x32, 0x02, 0xFF, 0x07, 0x15}));
        cpMark = cp.received().size();
        rsMark = rs.received().size();
    }
    void expectKeyedAtBothEnds(const std::string &text)
    {
        ASSERT_TRUE(rs.waitReceived(bytesOf(text), rsMark, KEYED_MS));
        ASSERT_TRUE(cp.waitReceived(bytesOf(text), cpMark, KEYED_MS));
        const Bytes r = rs.received(), c = cp.received();
        EXPECT_EQ(hexText(Bytes(r.begin() + static_cast<long>(rsMark), r.end())), hexText(bytesOf(text)));
        // The control point's keyer is loaded again on the connection; the
        // load may still be on its way at the mark, or have merged with the
        // open's.
        const size_t cpFrom = std::max(cpMark, cp.afterLastLoad());
        EXPECT_EQ(hexText(Bytes(c.begin() + static_cast<long>(cpFrom), c.end())), hexText(bytesOf(text)));
    }
};

TEST_F(SlowLinkedPair, StoredMessageOf240IsKeyedWhole)
{
    cp.st.send("click 4002");
    expectKeyedAtBothEnds(message);
}

TEST_F(SlowLinkedPair, PasteOf120IsKeyedWhole)
{
    const std::string text = textOf(120);
    cp.st.send("key 4003 " + text);
    expectKeyedAtBothEnds(text);
}

// Close and Open: the keyer's open command ended its pause and tune, and the
// buttons and the next presses go by that.
TEST(OpenAgain, StartsFromAKnownKeyer)
{
    KeyedStation st;
    st.configure([](StationConfig &) {});
    ASSERT_TRUE(st.start());
    ASSERT_TRUE(st.open());
    st.st.send("click 4010");
    ASSERT_TRUE(st.st.expect("text 1001 4010 Go"));
    st.st.send("click 4009");
    ASSERT_TRUE(st.st.expect("text 1001 4009 Off"));
    ASSERT_TRUE(st.waitReceived({0x0B, 0x01}));
    st.st.send("click 4011");
    ASSERT_TRUE(st.st.expect("text 1001 4011 Open"));
    ASSERT_TRUE(st.open());
    ASSERT_TRUE(st.st.expect("text 1001 4009 Tune"));
    ASSERT_TRUE(st.st.expect("text 1001 4010 Pause"));
    const size_t mark = st.received().size();
    st.st.send("click 4010");
    ASSERT_TRUE(st.st.expect("text 1001 4010 Go"));
    st.st.send("click 4009");
    ASSERT_TRUE(st.st.expect("text 1001 4009 Off"));
    EXPECT_TRUE(st.waitReceived({0x0B, 0x01}, mark));
    EXPECT_TRUE(st.waitReceived({0x06, 0x01}, mark));
}

} // namespace
