// SPDX-License-Identifier: GPL-3.0-or-later
// Timed paddle keying, end to end: vantrel-headless stations with zarnsim
// keyers, and raw peers of the test's own that speak as an older program or
// as a Vantrel. A peer that never announces timed keying gets the paddles as
// states; one that does gets their changes with their times, which a remote
// side plays at their intervals; every release drops what is still to be
// played; a late change is counted and shown; the control point's echo line
// shows what the remote keyer made of the changes.
#include "keyed_station.h"
#include "remote_and_peer.h"
#include "link/paddlepacket.h"
#include "raw_peer.h"
#include "support/handshake.h"
#include "support/linkrelay.h"
#include "support/eventually.h"
#include "support/loopback.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <map>

namespace {

bool holds(const Bytes &line, const Bytes &run) { return std::search(line.begin(), line.end(), run.begin(), run.end()) != line.end(); }

Bytes bytesOf(const LinkPacket &pkt)
{
    const auto *b = reinterpret_cast<const uint8_t *>(&pkt);
    return Bytes(b, b + sizeof pkt);
}

LinkPacket packetOf(const Bytes &b)
{
    LinkPacket pkt;
    std::memcpy(&pkt, b.data(), sizeof pkt);
    return pkt;
}

// Reads the peer's packets until one with code last (included); all of
// them, empty when it did not come.
std::vector<LinkPacket> packetsThrough(RawPeer &peer, uint8_t last)
{
    std::vector<LinkPacket> got;
    for (;;) {
        const Bytes b = peer.read(sizeof(LinkPacket));
        if (b.size() != sizeof(LinkPacket))
            return {};
        got.push_back(packetOf(b));
        if (got.back().cmd == last)
            return got;
    }
}

// Everything the station sent before its answer to a ping is in: a fence.
std::vector<LinkPacket> fenced(RawPeer &peer, uint8_t mark)
{
    peer.sendBytes(packet(PKT_PING, mark));
    return packetsThrough(peer, PKT_PINGREPLY);
}

// A control point (the server, its keyer of the first model, which reports
// its paddles) and a raw peer as its remote side, which announces timed
// keying or, as an older program, does not.
class ControlPointAndPeer : public ::testing::TestWithParam<bool> {
protected:
    KeyedStation cp;
    RawPeer peer;
    int port = freeLoopbackPort();

    void SetUp() override
    {
        cp.model = KeyerModel::A;
        cp.configure([&](StationConfig &c) { linkTo(c, NETCFG_SERVER, ROLE_CONTROLPOINT, port); });
        ASSERT_TRUE(cp.start());
        ASSERT_TRUE(cp.open());
        ASSERT_TRUE(cp.st.expect(SERVER_LISTENING));
        ASSERT_TRUE(cp.waitReceived(ZARN2_MODES));
        ASSERT_TRUE(peer.connectTo(port));
        ASSERT_TRUE(cp.st.expect("text 1001 4076 Connected to Client."));
    }
};

// Squeeze, both, open: as states (PKT_DIRECTKEY, both paddles as 3) to an
// older peer, and nothing it does not know but the announcement it ignores;
// with their times (PKT_PADDLES) to a peer that announced them.
TEST_P(ControlPointAndPeer, PaddlesGoAsThePeerAnnounced)
{
    const bool announces = GetParam();
    if (announces)
        peer.sendBytes(bytesOf(linkpacket_make(PKT_FEATURES, FEATURE_TIMED_PADDLES)));
    const std::vector<LinkPacket> greeting = fenced(peer, 1);
    ASSERT_FALSE(greeting.empty());
    EXPECT_TRUE(std::any_of(greeting.begin(), greeting.end(), [](const LinkPacket &p) {
        return p.cmd == PKT_FEATURES && p.p1 == FEATURE_TIMED_PADDLES;
    })) << "every station announces what it speaks";

    const auto started = std::chrono::steady_clock::now();
    for (const char *line : {"paddle L", "paddle LR", "paddle -"})
        cp.control(line);
    const uint8_t expectedCode = announces ? PKT_PADDLES : PKT_DIRECTKEY;
    std::vector<LinkPacket> got;
    std::vector<uint8_t> states;
    while (states.size() < 3) {
        const std::vector<LinkPacket> more = packetsThrough(peer, expectedCode);
        ASSERT_FALSE(more.empty()) << "states so far: " << states.size();
        got.insert(got.end(), more.begin(), more.end());
        const LinkPacket &p = more.back();
        if (announces) {
            PaddleChange changes[PADDLES_PER_PACKET];
            const int n = linkpacket_paddlesOf(p, changes);
            ASSERT_GE(n, 1);
            for (int i = 0; i < n; ++i)
                states.push_back(changes[i].state);
        } else {
            states.push_back(p.p1);
        }
    }
    EXPECT_EQ(states, (std::vector<uint8_t>{2, 3, 0}));
    const std::vector<LinkPacket> rest = fenced(peer, 2);
    got.insert(got.end(), rest.begin(), rest.end());
    for (const LinkPacket &p : got) {
        EXPECT_NE(p.cmd, announces ? PKT_DIRECTKEY : PKT_PADDLES) << "code 0x" << std::hex << int{p.cmd};
        EXPECT_NE(p.cmd, PKT_PLAYOUT);
    }
    if (announces) {
        // Stamped when the reports were read: within the test's own time.
        PaddleChange first[PADDLES_PER_PACKET];
        const auto it = std::find_if(got.begin(), got.end(), [](const LinkPacket &p) { return p.cmd == PKT_PADDLES; });
        ASSERT_NE(it, got.end());
        ASSERT_GE(linkpacket_paddlesOf(*it, first), 1);
        const int64_t startedUs =
            std::chrono::duration_cast<std::chrono::microseconds>(started.time_since_epoch()).count();
        EXPECT_GE(first[0].atUs, startedUs);
    }
}

INSTANTIATE_TEST_SUITE_P(Peers, ControlPointAndPeer, ::testing::Values(false, true),
                         [](const auto &row) { return std::string(row.param ? "ThatAnnounces" : "Older"); });

// A remote side (the server) and a raw peer as a control point that
// announced timed keying.
class RemoteSideAndTimedPeer : public RemoteSideAndRawPeer {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openRemoteSide());
        ASSERT_NO_FATAL_FAILURE(connectTimedPeer(peer));
    }

    // p connects and announces timed keying first.
    void connectTimedPeer(RawPeer &p)
    {
        connectPeer(p, [](RawPeer &q) {
            q.sendBytes(bytesOf(linkpacket_make(PKT_FEATURES, FEATURE_TIMED_PADDLES)));
            ASSERT_FALSE(fenced(q, 9).empty());
        });
    }

    // Changes stamped from base on on the peer's clock, one packet.
    void sendChanges(RawPeer &p, std::initializer_list<PaddleChange> changes)
    {
        const std::vector<PaddleChange> v(changes);
        p.sendBytes(bytesOf(linkpacket_paddles(v.data(), static_cast<int>(v.size()))));
    }

    // How often the key output rose from zarnsim's time ms on.
    size_t keyRisesSince(double ms) const
    {
        size_t n = 0;
        for (const OutputChange &c : rs.outputs.of("key"))
            n += c.ms >= ms && c.value == 1;
        return n;
    }
};

constexpr int64_t MS = 1000;
constexpr int64_t STAMP = 50'000 * MS; // where the peer's clock stands

enum class Release { PEER_CLEAR, OWN_CLEAR, LINK_END, CLOSE, EXIT };

struct ReleaseCase {
    const char *name;
    Release release;
};

void PrintTo(const ReleaseCase &c, std::ostream *os) { *os << c.name; }

class PlayoutReleased : public RemoteSideAndTimedPeer, public ::testing::WithParamInterface<ReleaseCase> {};

// Four changes, a dit of the left paddle and, half a second later, one of
// the right; the release comes between them. Nothing of the playout is
// keyed after it, and the software paddle is open: where the station goes
// on, a later dit of the peer's is the next thing on the line and the one
// key-down after the release; where it closes or ends, nothing follows.
TEST_P(PlayoutReleased, NothingOfThePlayoutIsKeyedAfterIt)
{
    sendChanges(peer, {{STAMP, 2}, {STAMP + 100 * MS, 0}, {STAMP + 600 * MS, 1}, {STAMP + 650 * MS, 0}});
    ASSERT_TRUE(rs.waitReceived({0x14, 0x02, 0x14, 0x00}, mark)) << hexText(rs.received());
    const size_t held = rs.received().size();
    RawPeer again;
    switch (GetParam().release) {
    case Release::PEER_CLEAR: peer.sendBytes(packet(PKT_CLEARBUF, 0)); break;
    case Release::OWN_CLEAR: rs.st.send("click 4029"); break;
    case Release::LINK_END: peer.leave(); break;
    case Release::CLOSE: rs.st.send("click 4011"); break;
    case Release::EXIT: rs.st.send("click 4080"); break;
    }
    ASSERT_TRUE(rs.waitReceived({0x0A}, held)) << hexText(since(held));
    const double releasedAt = rs.receivedAt(held);
    switch (GetParam().release) {
    case Release::PEER_CLEAR:
    case Release::OWN_CLEAR:
        sendChanges(peer, {{STAMP + 1000 * MS, 2}, {STAMP + 1010 * MS, 0}});
        ASSERT_TRUE(rs.waitReceived({0x14, 0x02, 0x14, 0x00}, held)) << hexText(since(held));
        EXPECT_EQ(hexText(since(held)), hexText({0x0A, 0x14, 0x02, 0x14, 0x00}));
        EXPECT_TRUE(rs.outputs.waitFor([&] { return keyRisesSince(releasedAt) == 1; }, 5000)) << rs.outputsText();
        break;
    case Release::LINK_END:
        ASSERT_TRUE(rs.st.expect("text 1001 4076 Connection Closed"));
        ASSERT_NO_FATAL_FAILURE(connectTimedPeer(again));
        sendChanges(again, {{STAMP, 2}, {STAMP + 10 * MS, 0}});
        ASSERT_TRUE(rs.waitReceived({0x14, 0x02, 0x14, 0x00}, mark)) << hexText(since(held));
        EXPECT_FALSE(holds(since(held), {0x14, 0x01})) << hexText(since(held));
        EXPECT_TRUE(rs.outputs.waitFor([&] { return keyRisesSince(releasedAt) == 1; }, 5000)) << rs.outputsText();
        break;
    case Release::CLOSE:
        ASSERT_TRUE(rs.st.expect("text 1001 4078 Local Zarn Closed"));
        ASSERT_TRUE(rs.waitReceived({0x00, 0x03}, held)); // the keyer module writes nothing after it
        EXPECT_EQ(hexText(since(held)), hexText({0x0A, 0x00, 0x0A, 0x00, 0x03}));
        EXPECT_TRUE(rs.quietSince(releasedAt));
        break;
    case Release::EXIT:
        EXPECT_EQ(rs.st.finish(), 0);
        EXPECT_EQ(hexText(since(held)), hexText({0x0A}));
        EXPECT_TRUE(rs.quietSince(releasedAt));
        break;
    }
    EXPECT_EQ(rs.keyerState("soft"), "-");
}

INSTANTIATE_TEST_SUITE_P(Releases, PlayoutReleased,
                         ::testing::Values(ReleaseCase{"ClearAtThePeer", Release::PEER_CLEAR},
                                           ReleaseCase{"ClearHere", Release::OWN_CLEAR},
                                           ReleaseCase{"LinkEnds", Release::LINK_END},
                                           ReleaseCase{"Close", Release::CLOSE},
                                           ReleaseCase{"Exit", Release::EXIT}),
                         [](const auto &row) { return std::string(row.param.name); });

// The keyer goes away between the two dits of a playout and comes back:
// the dit still to come is never keyed, and the peer's next changes are.
TEST_F(RemoteSideAndTimedPeer, AKeyerThatGoesAwayKeysNothingOfThePlayoutWhenBack)
{
    sendChanges(peer, {{STAMP, 2}, {STAMP + 100 * MS, 0}, {STAMP + 600 * MS, 1}, {STAMP + 650 * MS, 0}});
    ASSERT_TRUE(rs.waitReceived({0x14, 0x02, 0x14, 0x00}, mark)) << hexText(rs.received());
    child_stop(&rs.sim);
    ASSERT_TRUE(rs.st.expect("text 1001 4078 Local Zarn Closed"));
    ASSERT_TRUE(rs.startKeyer());
    ASSERT_TRUE(rs.st.expect("append 1001 4003 \\r\\nKeyer back: " + rs.portLink() + ", revision 23", 15000));
    const size_t back = rs.received().size();
    sendChanges(peer, {{STAMP + 5000 * MS, 2}, {STAMP + 5010 * MS, 0}});
    ASSERT_TRUE(rs.waitReceived({0x14, 0x02, 0x14, 0x00}, back)) << hexText(rs.received());
    EXPECT_FALSE(holds(rs.received(), {0x14, 0x01})) << hexText(rs.received());
    EXPECT_EQ(rs.keyerState("soft"), "-");
}

// A change that comes after its time is played as it comes, counted, and
// shown here and at the peer.
TEST_F(RemoteSideAndTimedPeer, LateChangeIsCountedAndShown)
{
    sendChanges(peer, {{STAMP, 2}});
    ASSERT_TRUE(rs.waitReceived({0x14, 0x02}, mark));
    // Made with the first on the peer's clock, but sent once the first
    // played (80 ms after it came): late.
    sendChanges(peer, {{STAMP, 0}});
    ASSERT_TRUE(rs.waitReceived({0x14, 0x02, 0x14, 0x00}, mark));
    ASSERT_TRUE(child_waitLine(&rs.st.child, "playout 80.0 ", 5000, true));
    std::string shown = rs.st.child.lines.back();
    while (shown.back() != '1' && child_waitLine(&rs.st.child, "playout 80.0 ", 5000, true))
        shown = rs.st.child.lines.back();
    EXPECT_EQ(shown.substr(shown.rfind(' ')), " 1") << shown;
    const std::vector<LinkPacket> got = packetsThrough(peer, PKT_PLAYOUT);
    ASSERT_FALSE(got.empty());
    PlayoutFigures f = linkpacket_playoutOf(got.back());
    while (f.late == 0) {
        const std::vector<LinkPacket> more = packetsThrough(peer, PKT_PLAYOUT);
        ASSERT_FALSE(more.empty());
        f = linkpacket_playoutOf(more.back());
    }
    EXPECT_EQ(f.late, 1u);
    EXPECT_EQ(f.delayUs, 80 * MS);
}

// A control point and a remote side linked through a relay of the test's
// own on 127.0.0.1; the control point's keyer (the first model) reports its
// paddles and echoes its own signs.
class TimedPair : public ::testing::Test {
protected:
    KeyedStation cp, rs;
    LinkRelay relay;
    int port = freeLoopbackPort();

    void SetUp() override
    {
        std::string why;
        ASSERT_TRUE(relay.start(port, &why)) << why;
        cp.model = KeyerModel::A;
        cp.configure([&](StationConfig &c) {
            linkTo(c, NETCFG_CLIENT, ROLE_CONTROLPOINT, relay.port());
            c.zarnState.modereg = MODE_PADDLE_ECHO;
        });
        rs.configure([&](StationConfig &c) { linkTo(c, NETCFG_SERVER, ROLE_REMOTESIDE, port); });
        ASSERT_TRUE(rs.start());
        ASSERT_TRUE(cp.start());
        ASSERT_NO_FATAL_FAILURE(openLinked(rs, cp));
        ASSERT_TRUE(rs.st.expect("text 1001 4076 Connected to Client."));
        // The remote keyer has the control point's settings, paddle echo on.
        ASSERT_TRUE(eventually([&] { return rs.keyerState("modereg") == "44"; }));
        ASSERT_TRUE(cp.waitReceived(PADDLE_REPORTS_ASKED));
    }
};

// A squeeze (A) and, after a word's pause, a touch of the right paddle (T):
// the echo line shows the remote keyer's letters with the pause as a space,
// once each, not the control point's own.
TEST_F(TimedPair, EchoLineShowsTheRemoteKeyersLetters)
{
    cp.control("paddle LR");
    cp.control("paddle -");
    ASSERT_TRUE(cp.st.expect("append 1001 4001 A"));
    ASSERT_TRUE(cp.st.expect("append 1001 4001  "));
    cp.control("paddle R");
    cp.control("paddle -");
    ASSERT_TRUE(cp.st.expect("append 1001 4001 T"));
    EXPECT_EQ(rs.keyerState("soft"), "-");
    const std::map<int, std::string> controls = cp.st.dump();
    EXPECT_EQ(controls.at(4001).substr(controls.at(4001).size() - 3), "A T") << controls.at(4001);
}

// The network holds a release back beyond the playout's delay: the change
// comes late, is played as it comes and counted, and the control point's
// window shows it.
TEST_F(TimedPair, LateChangeShowsAtTheControlPoint)
{
    cp.control("paddle L");
    ASSERT_TRUE(rs.waitReceived({0x14, 0x02}));
    // Longer than the longest playout delay, and than what a busy machine
    // takes from the paddle to the relay: the change surely comes late.
    relay.stall(std::chrono::milliseconds(1500));
    cp.control("paddle -");
    ASSERT_TRUE(rs.waitReceived({0x14, 0x02, 0x14, 0x00}));
    bool shown = false;
    while (!shown && child_waitLine(&cp.st.child, "playout ", 5000, true))
        shown = cp.st.child.lines.back().ends_with(" 1");
    EXPECT_TRUE(shown) << (cp.st.child.lines.empty() ? "" : cp.st.child.lines.back());
}

} // namespace
