// SPDX-License-Identifier: GPL-3.0-or-later
// A remote side (vantrel-headless with zarnsim as its keyer, the server) and
// a raw TCP peer played by the test: what the station does with every
// packet, with bytes that are not packets, and with peers it must refuse or
// give up on.
#include "keyed_station.h"
#include "raw_peer.h"
#include "support/loopback.h"

#include <arpa/inet.h>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {


class RemoteSideAndPeer : public ::testing::Test {
protected:
    KeyedStation rs;
    RawPeer peer;
    int port = freeLoopbackPort();
    size_t mark = 0;

    void SetUp() override
    {
        rs.configure([&](StationConfig &c) {
            c.netCfg = NETCFG_SERVER | NETCFG_IP_OVERRIDE | ROLE_REMOTESIDE;
            std::strcpy(c.IPaddress, "127.0.0.1");
            c.IPport = port;
        });
        ASSERT_TRUE(rs.start());
        ASSERT_TRUE(rs.open());
        ASSERT_TRUE(rs.st.expect(SERVER_LISTENING));
        ASSERT_TRUE(peer.connectTo(port));
        ASSERT_TRUE(rs.st.expect("text 1001 4076 Connected to Client."));
        ASSERT_TRUE(rs.waitReceived({0x00, 0x0B, 0x00, 0x0F}));
        // Its own settings are loaded again on the connection.
        ASSERT_TRUE(rs.waitReceived({0x07, 0x15}, rs.received().size() - 2));
        mark = rs.received().size();
    }
    Bytes since() const
    {
        const Bytes all = rs.received();
        return Bytes(all.begin() + static_cast<long>(mark), all.end());
    }
};

struct KeyerCodeCase {
    const char *name;
    uint8_t cmd, p1;
    Bytes line; // what the keyer then gets
};

// Each command for the keyer, one after the other once the one before has
// reached the line; a character at the end proves that the codes without a
// meaning put nothing there.
TEST_F(RemoteSideAndPeer, EveryKeyerCommandReachesTheKeyer)
{
    const KeyerCodeCase rows[] = {
        {"char", 0x22, 'E', {'E'}},
        {"speed", 0x25, 30, {0x02, 30}},
        {"pause", 0x28, 1, {0x06, 0x01}},
        {"go", 0x28, 0, {0x06, 0x00}},
        {"tune", 0x29, 1, {0x0B, 0x01}},
        {"tune off", 0x29, 0, {0x0B, 0x00}},
        {"clear", 0x27, 0, {0x0A}},
        {"backspace", 0x2A, 0, {0x08}},
        {"paddle", 0x38, 2, {0x14, 0x02}},
        {"unused 0x23", 0x23, 'Q', {}},
        {"unused 0x35", 0x35, 'Q', {}},
        {"unused 0x00", 0x00, 'Q', {}},
        {"unused 0xFF", 0xFF, 'Q', {}},
    };
    Bytes wanted;
    for (const KeyerCodeCase &r : rows) {
        SCOPED_TRACE(r.name);
        peer.sendBytes(packet(r.cmd, r.p1));
        wanted.insert(wanted.end(), r.line.begin(), r.line.end());
        ASSERT_TRUE(rs.waitReceived(wanted, mark)) << hexText(since());
    }
    peer.sendBytes(packet(0x22, '#'));
    wanted.push_back('#');
    ASSERT_TRUE(rs.waitReceived({'#'}, mark)) << hexText(since());
    EXPECT_EQ(hexText(since()), hexText(wanted));
}

TEST_F(RemoteSideAndPeer, SettingsPacketLoadsTheKeyer)
{
    Bytes p = packet(0x24, 0);
    const uint8_t s[] = {0x44, 22, 6, 45, 12, 14, 8, 30, 1, 2, 15, 55, 48, 0x06, 255};
    std::memcpy(p.data() + 4, s, sizeof s);
    peer.sendBytes(p);
    EXPECT_TRUE(rs.waitReceived({0x0F, 0x44, 22, 6, 45, 12, 14, 8, 30, 1, 2, 15, 55, 48, 0x06, 255, 0x07, 0x15}, mark));
}

TEST_F(RemoteSideAndPeer, AnswersPingAndVersion)
{
    peer.sendBytes(packet(0x26, 7));
    EXPECT_EQ(hexText(peer.readPacket(0x37)), hexText(packet(0x37, 7)));
    peer.sendBytes(packet(0x21, 0));
    EXPECT_EQ(hexText(peer.readPacket(0x33)), hexText(packet(0x33, 23)));
}

TEST_F(RemoteSideAndPeer, ShowsThePeersStateAndEcho)
{
    peer.sendBytes(packet(0x36, 0x1C)); // busy, tune, wait
    EXPECT_TRUE(rs.st.expect("text 1001 4072 Busy"));
    EXPECT_TRUE(rs.st.expect("text 1001 4067  ")); // no break-in
    EXPECT_TRUE(rs.st.expect("text 1001 4066 Tune"));
    EXPECT_TRUE(rs.st.expect("text 1001 4071 Wait"));
    peer.sendBytes(packet(0x33, 19));
    EXPECT_TRUE(rs.st.expect("text 1001 4079 Remote Zarn Ver:19"));
    peer.sendBytes(packet(0x34, 'K'));
    EXPECT_TRUE(rs.st.expect("append 1001 4001 K"));
    peer.sendBytes(packet(0x37, 4));
    EXPECT_TRUE(rs.st.expect("text 1001 4081 +"));
}

// Bytes that are not a whole packet: a packet split at every byte, two in
// one write, and a packet with a wrong first byte, which is dropped.
TEST_F(RemoteSideAndPeer, StreamIsCutIntoWholePackets)
{
    const Bytes a = packet(0x22, 'A');
    for (uint8_t b : a)
        peer.sendBytes({b});
    Bytes two = packet(0x22, 'B');
    const Bytes c = packet(0x22, 'C');
    two.insert(two.end(), c.begin(), c.end());
    peer.sendBytes(two);
    peer.sendBytes(packet(0x22, 'X', 0x5A));
    peer.sendBytes(packet(0x22, 'D'));
    ASSERT_TRUE(rs.waitReceived({'D'}, mark));
    EXPECT_EQ(hexText(since()), hexText({'A', 'B', 'C', 'D'}));
}

// A second client while one is connected is refused at once; the first
// keeps the transmitter.
TEST_F(RemoteSideAndPeer, SecondClientIsRefused)
{
    RawPeer second;
    ASSERT_TRUE(second.connectTo(port));
    EXPECT_TRUE(second.endsWithin(5000));
    peer.sendBytes(packet(0x22, 'F'));
    EXPECT_TRUE(rs.waitReceived({'F'}, mark));
    const std::string box = rs.st.dump()[4003];
    const std::string refused = "Refused 127.0.0.1 port " + std::to_string(second.localPort()) + ": a client is connected already";
    EXPECT_NE(box.find(refused), std::string::npos) << box;
}

// A control point that falls silent (no heartbeat for three periods) has
// lost the link: the remote side ends it and lets go of what it pressed.
TEST_F(RemoteSideAndPeer, SilentControlPointIsDropped)
{
    peer.sendBytes(packet(0x29, 1));
    ASSERT_TRUE(rs.waitReceived({0x0B, 0x01}, mark));
    EXPECT_TRUE(rs.st.expect("text 1001 4076 Connection Closed", 12000));
    EXPECT_TRUE(peer.endsWithin(2000));
    EXPECT_TRUE(rs.waitReceived({0x0B, 0x00}, mark));
}

// A peer that sends garbage and leaves mid-packet leaves the station
// usable for the next one.
TEST_F(RemoteSideAndPeer, GarbageThenTheNextPeer)
{
    Bytes junk;
    for (int i = 0; i < 997; ++i)
        junk.push_back(static_cast<uint8_t>(i * 37 + 11));
    peer.sendBytes(junk);
    peer.leave();
    ASSERT_TRUE(rs.st.expect("text 1001 4076 Connection Closed"));
    RawPeer next;
    ASSERT_TRUE(next.connectTo(port));
    ASSERT_TRUE(rs.st.expect("text 1001 4076 Connected to Client."));
    next.sendBytes(packet(0x26, 9));
    EXPECT_EQ(hexText(next.readPacket(0x37)), hexText(packet(0x37, 9)));
}

// The allow list of a server (no keyer of its own): which peers it takes,
// which it refuses at once, and that it goes on listening after a refusal.
class AllowedPeers : public ::testing::Test {
protected:
    KeyedStation rs;
    int port = freeLoopbackPort();

    // Starts the server with the allow list text (none: no file) and opens it.
    void startServer(const char *allowList)
    {
        rs.configure([&](StationConfig &c) {
            c.netCfg = NETCFG_SERVER | NETCFG_IP_OVERRIDE | NETCFG_NO_LOCAL_PORT | ROLE_REMOTESIDE;
            std::strcpy(c.IPaddress, "127.0.0.1");
            c.IPport = port;
        });
        if (allowList)
            std::ofstream(rs.st.dir.vantrelDir() + "/allow") << allowList;
        ASSERT_TRUE(rs.st.start());
        rs.st.send("click 4011");
        ASSERT_TRUE(rs.st.expect(SERVER_LISTENING));
    }
    // The peer is taken: the station says so and answers its heartbeat.
    void expectTaken(RawPeer *peer)
    {
        EXPECT_TRUE(rs.st.expect("text 1001 4076 Connected to Client."));
        peer->sendBytes(packet(0x26, 5));
        EXPECT_EQ(hexText(peer->readPacket(0x37)), hexText(packet(0x37, 5)));
    }
    // How often text stands in the connect log.
    size_t timesLogged(const std::string &text)
    {
        const std::string box = rs.st.dump()[4003];
        size_t n = 0;
        for (size_t at = box.find(text); at != std::string::npos; at = box.find(text, at + 1))
            ++n;
        return n;
    }
};

struct AllowCase {
    const char *name;
    const char *allowList; // the file's text; nullptr: no file
    const char *source;    // the peer's address
    bool taken;
    const char *next;      // after a refusal: a peer the list lets in, or nullptr
};

const AllowCase allowCases[] = {
    {"NoFileTakesEveryPeer", nullptr, "127.0.0.2", true, nullptr},
    {"ListedAddressIsTaken", "127.0.0.1\n", "127.0.0.1", true, nullptr},
    {"PeerInAListedSubnetIsTaken", "# the shack\n127.0.0.0/30  # both ends\n", "127.0.0.2", true, nullptr},
    {"UnlistedPeerIsRefusedAndTheServerListensOn", "127.0.0.1\n", "127.0.0.2", false, "127.0.0.1"},
    {"ListWithoutEntriesRefusesEveryPeer", "# nobody yet\n", "127.0.0.1", false, nullptr},
};

class AllowedPeer : public AllowedPeers, public ::testing::WithParamInterface<AllowCase> {};

TEST_P(AllowedPeer, IsTakenOrRefusedAtOnce)
{
    const AllowCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startServer(c.allowList));
    RawPeer peer;
    ASSERT_TRUE(peer.connectTo(port, c.source));
    if (c.taken) {
        expectTaken(&peer);
        return;
    }
    const std::string refused =
        std::string("Refused ") + c.source + " port " + std::to_string(peer.localPort()) + ": not in the allow list";
    EXPECT_TRUE(rs.st.expect("append 1001 4003 \\r\\n" + refused));
    EXPECT_TRUE(peer.endsWithin(5000));
    EXPECT_EQ(timesLogged(refused), 1u);
    if (c.next) {
        RawPeer listed;
        ASSERT_TRUE(listed.connectTo(port, c.next));
        expectTaken(&listed);
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, AllowedPeer, ::testing::ValuesIn(allowCases),
                         [](const auto &row) { return std::string(row.param.name); });

// A malformed line is reported once, when the server starts listening, and
// costs only itself.
TEST_F(AllowedPeers, MalformedLineIsReportedOnceAndIgnored)
{
    ASSERT_NO_FATAL_FAILURE(startServer("127.0.0.1\nnot an address\n"));
    RawPeer peer;
    ASSERT_TRUE(peer.connectTo(port, "127.0.0.1"));
    expectTaken(&peer);
    EXPECT_EQ(timesLogged("Allow list line 2 ignored: not an address"), 1u);
}

// A control point (the client) and a raw TCP server played by the test as
// its remote side: the remote keyer's flow stop and break-in, as the remote
// side reports them, act on the control point.
class ControlPointAndRawServer : public ::testing::Test {
protected:
    KeyedStation cp;
    RawPeer remote;
    int listening = -1;
    int port = freeLoopbackPort();

    void SetUp() override
    {
        listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        setsockopt(listening, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        const sockaddr_in sa = loopbackAddress(port);
        ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr *>(&sa), sizeof sa), 0);
        ASSERT_EQ(listen(listening, 1), 0);
        cp.configure([&](StationConfig &c) {
            c.netCfg = NETCFG_CLIENT | ROLE_CONTROLPOINT;
            std::strcpy(c.IPaddress, "127.0.0.1");
            c.IPport = port;
            std::strcpy(c.msg1Buf, "CQ");
            std::strcpy(c.msg3Buf, "PARIS PARIS PARIS PARIS PARIS PARIS PARIS PARIS");
        });
        ASSERT_TRUE(cp.start());
        ASSERT_TRUE(cp.open());
        remote.fd = accept(listening, nullptr, nullptr);
        ASSERT_GE(remote.fd, 0);
        ASSERT_TRUE(cp.st.expect("text 1001 4076 Connected to server."));
        ASSERT_FALSE(remote.readPacket(0x24).empty()); // the settings come last of the connect sequence
    }
    void TearDown() override { close(listening); }
};

TEST_F(ControlPointAndRawServer, RemoteFlowStopHoldsTyping)
{
    remote.sendBytes(packet(0x36, 0x11)); // the remote keyer's buffer is full; it waits
    ASSERT_TRUE(cp.st.expect("text 1001 4071 Wait")); // the status has been handled
    cp.st.send("key 4003 a");
    cp.st.dump(); // the typing has been handled
    remote.sendBytes(packet(0x36, 0x00)); // room again
    ASSERT_TRUE(cp.st.expect("text 1001 4071  "));
    cp.st.send("key 4003 b");
    const Bytes next = remote.readPacket(0x22);
    ASSERT_EQ(next.size(), 20u);
    EXPECT_EQ(next[2], 'B'); // the A typed during the flow stop was dropped
}

TEST_F(ControlPointAndRawServer, RemoteBreakInStopsAMessage)
{
    remote.sendBytes(packet(0x36, 0x11)); // flow stop: the run waits at its first character
    ASSERT_TRUE(cp.st.expect("text 1001 4071 Wait"));
    cp.st.send("click 4005");
    cp.st.dump(); // the click has been handled
    remote.sendBytes(packet(0x36, 0x02)); // the remote operator takes over; the flow is free
    ASSERT_TRUE(cp.st.expect("text 1001 4067 BrkIn"));
    // The run is over: message 1 starts, and its first character is the
    // next one on the link (message 3 has no C; had it gone on, its P would
    // come first).
    cp.st.send("click 4002");
    const Bytes next = remote.readPacket(0x22);
    ASSERT_EQ(next.size(), 20u);
    EXPECT_EQ(next[2], 'C');
}

} // namespace
