// SPDX-License-Identifier: GPL-3.0-or-later
// A remote side (vantrel-headless with zarnsim as its keyer, the server) and
// a raw TCP peer played by the test: what the station does with every
// packet, with bytes that are not packets, and with peers it must refuse or
// give up on.
#include "keyed_station.h"
#include "remote_and_peer.h"
#include "support/handshake.h"
#include "raw_peer.h"
#include "support/counters.h"
#include "support/eventually.h"
#include "support/loopback.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <set>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {


class RemoteSideAndPeer : public RemoteSideAndRawPeer {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openRemoteSide());
        ASSERT_NO_FATAL_FAILURE(connectPeer(peer));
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
        {"clear", 0x27, 0, {0x0A}}, // nothing buffered went out: nothing more to let go of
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

// A heartbeat reply that answers no heartbeat of this station's (a remote
// side sends none) shows its mark, blank for an odd counter, and gives no
// round trip: no rtt line comes before the fence, the version's line.
TEST_F(RemoteSideAndPeer, UnaskedHeartbeatReplyShowsItsMarkWithoutARoundTrip)
{
    peer.sendBytes(packet(0x37, 4));
    EXPECT_TRUE(rs.st.expect("text 1001 4081 +"));
    peer.sendBytes(packet(0x37, 5));
    peer.sendBytes(packet(0x33, 19));
    std::vector<std::string> lines;
    std::string line;
    while (child_readLine(&rs.st.child, &line, 5000) && line != "text 1001 4079 Remote Zarn Ver:19")
        lines.push_back(line);
    EXPECT_EQ(line, "text 1001 4079 Remote Zarn Ver:19");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "text 1001 4081  "), lines.end());
    for (const std::string &l : lines)
        EXPECT_NE(l.rfind("rtt ", 0), 0u) << l;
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
    const std::string refused = "Refused 127.0.0.1: a client is connected already";
    EXPECT_NE(box.find(refused), std::string::npos) << box;
}

// A control point that falls silent (no heartbeat for 10 s) has
// lost the link: the remote side ends it and lets go of what it pressed.
TEST_F(RemoteSideAndPeer, SilentControlPointIsDropped)
{
    peer.sendBytes(packet(0x29, 1));
    ASSERT_TRUE(rs.waitReceived({0x0B, 0x01}, mark));
    EXPECT_TRUE(rs.st.expect("text 1001 4076 Connection Closed", 16000));
    EXPECT_TRUE(peer.endsWithin(2000));
    EXPECT_TRUE(rs.waitReceived({0x0B, 0x00}, mark));
}

// PKT_CHAR packets, one for each byte.
Bytes charPackets(const Bytes &bytes)
{
    Bytes all;
    for (uint8_t b : bytes) {
        const Bytes p = packet(0x22, b);
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// Bytes from the peer that are not text would reach the keyer's command
// stream: 0B 01 turns tune on, 14 02 closes the software paddle, a lone 0F
// makes the keyer take the next 15 bytes as settings. They are refused,
// and logged once for the burst; the text after them is keyed.
TEST_F(RemoteSideAndPeer, ControlBytesFromThePeerAreRefused)
{
    peer.sendBytes(charPackets({0x0B, 0x01, 0x14, 0x02, 0x0F, 0x0A, 0x0D, 0x7F, 'E'}));
    ASSERT_TRUE(rs.waitReceived({'E'}, mark));
    EXPECT_EQ(hexText(since()), hexText({'E'}));
    EXPECT_EQ(rs.keyerState("tune"), "0");
    EXPECT_EQ(rs.keyerState("soft"), "-");
    const std::string refused = "Refused from the peer: byte 0x0B is not text (1 refused so far)";
    EXPECT_TRUE(rs.st.expect("append 1001 4003 \\r\\n" + refused));
    const std::string box = rs.st.dump()[4003];
    EXPECT_EQ(box.find("Refused from the peer"), box.rfind("Refused from the peer")) << box;
    // A buffered command keeps any argument byte.
    peer.sendBytes(charPackets({0x1C, 0x0B, 'T'}));
    EXPECT_TRUE(rs.waitReceived({'E', 0x1C, 0x0B, 'T'}, mark)) << hexText(since());
}

// The peer's connection ends between a command and its argument (the 1C of
// "[S25]"): nothing of it reaches into the next connection, whose first
// bytes are keyed as they come, commands and text alike, and nothing is
// reported dropped.
TEST_F(RemoteSideAndPeer, HalfACommandOfOneConnectionNeverReachesTheNext)
{
    const Bytes speedThenText = {0x1C, 0x19, 'C', 'Q'}; // [S25]CQ: 0x19 is the argument
    for (const Bytes &next : {speedThenText, Bytes{'H', 'E', 'L', 'L', 'O'}}) {
        SCOPED_TRACE(hexText(next));
        peer.sendBytes(charPackets({0x1C}));
        peer.leave();
        ASSERT_TRUE(rs.st.expect("text 1001 4076 Connection Closed"));
        ASSERT_TRUE(peer.connectTo(port));
        ASSERT_TRUE(rs.st.expect("text 1001 4076 Connected to Client."));
        ASSERT_TRUE(rs.waitReceived({0x07, 0x15}, mark)); // the settings loaded again
        mark = rs.received().size();
        peer.sendBytes(charPackets(next));
        ASSERT_TRUE(rs.waitReceived(next, mark)) << hexText(since());
        EXPECT_EQ(hexText(since()), hexText(next));
        mark = rs.received().size();
    }
    EXPECT_EQ(rs.st.dump()[4003].find("Keyer queue full"), std::string::npos);
}

// Every way the peer's hold on the remote keyer ends lets go of what its
// message left on: after the clear, so that it acts at once, buffered PTT
// off, tune up, and for the key-down the end of the keyer's session (never
// 19 00, a short key-down on a keyer that times them).
enum class PeerEnd { CLEARBUF, CLOSES, RESETS, FALLS_SILENT };

struct PeerEndCase {
    const char *name;
    PeerEnd end;
};

class PeerLetsGo : public RemoteSideAndPeer, public ::testing::WithParamInterface<PeerEndCase> {};

TEST_P(PeerLetsGo, BufferedPttAndKeyDownGoOffAfterTheClear)
{
    peer.sendBytes(charPackets({0x18, 0x01, 0x19, 0x05, 'P', 'A', 'R', 'I', 'S'})); // [P][K05]PARIS
    ASSERT_TRUE(rs.waitReceived({0x18, 0x01, 0x19, 0x05, 'P', 'A', 'R', 'I', 'S'}, mark)) << hexText(since());
    ASSERT_TRUE(eventually([&] { return rs.keyerState("ptt") == "1" && rs.keyerState("key") == "1"; }));
    peer.sendBytes(packet(0x29, 1)); // tune
    ASSERT_TRUE(rs.waitReceived({0x0B, 0x01}, mark)) << hexText(since());
    mark = rs.received().size();
    switch (GetParam().end) {
    case PeerEnd::CLEARBUF: peer.sendBytes(packet(0x27, 0)); break;
    case PeerEnd::CLOSES: peer.leave(); break;
    case PeerEnd::RESETS: {
        const linger abort = {1, 0}; // the close sends a reset
        ASSERT_EQ(setsockopt(peer.fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
        peer.leave();
        break;
    }
    case PeerEnd::FALLS_SILENT:
        ASSERT_TRUE(rs.st.expect("text 1001 4076 Connection Closed", 16000));
        break;
    }
    const Bytes release = concat({{
                                      0x0A,       // clear
                                      0x0B, 0x00, // tune up
                                      0x18, 0x00, // buffered PTT off
                                  },
                                  ZARN2_SESSION_RESTART});
    EXPECT_TRUE(rs.waitReceived(release, mark, 10000)) << hexText(since());
    // A keyer busy and silent for seconds (the key held down) is asked for
    // its pot (07), as the station checks that it still answers.
    Bytes sent = since();
    sent.erase(std::remove(sent.begin(), sent.end(), 0x07), sent.end());
    EXPECT_EQ(hexText(sent), hexText(release));
    EXPECT_TRUE(rs.releasedFrom(mark));
    EXPECT_EQ(rs.keyerState("ptt"), "0");
    EXPECT_EQ(rs.keyerState("key"), "0");
    EXPECT_EQ(rs.keyerState("tune"), "0");
}

INSTANTIATE_TEST_SUITE_P(Ends, PeerLetsGo,
                         ::testing::Values(PeerEndCase{"ClearPacket", PeerEnd::CLEARBUF},
                                           PeerEndCase{"PeerCloses", PeerEnd::CLOSES},
                                           PeerEndCase{"PeerResets", PeerEnd::RESETS},
                                           PeerEndCase{"PeerFallsSilent", PeerEnd::FALLS_SILENT}),
                         [](const auto &row) { return std::string(row.param.name); });

// The connect log names each client by address and port, and says when the
// server listens again after it left.
TEST_F(RemoteSideAndPeer, ServerNamesItsClientAndListensAgain)
{
    sockaddr_in me{};
    socklen_t len = sizeof me;
    ASSERT_EQ(getsockname(peer.fd, reinterpret_cast<sockaddr *>(&me), &len), 0);
    const std::string named = "append 1001 4003 \\r\\nClient 127.0.0.1:" + std::to_string(ntohs(me.sin_port)) + " connected";
    const auto &lines = rs.st.child.lines;
    EXPECT_NE(std::find(lines.begin(), lines.end(), named), lines.end());
    peer.leave();
    ASSERT_TRUE(rs.st.expect("text 1001 4076 Connection Closed"));
    EXPECT_TRUE(rs.st.expect("append 1001 4003 \\r\\nListening for the next client"));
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
    const std::string refused = std::string("Refused ") + c.source + ": not in the allow list";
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

// A stranger that connects again and again, each time from a new port, has
// its first refusal logged at once and the rest counted in one line, which
// the heartbeat tick writes a second later at most.
TEST_F(AllowedPeers, RepeatedRefusalsOfOneAddressAreFolded)
{
    constexpr int TRIES = 20;
    ASSERT_NO_FATAL_FAILURE(startServer("127.0.0.1\n"));
    for (int i = 0; i < TRIES; ++i) {
        RawPeer stranger;
        ASSERT_TRUE(stranger.connectTo(port, "127.0.0.3"));
        EXPECT_TRUE(stranger.endsWithin(5000));
    }
    const std::string refused = "Refused 127.0.0.3: not in the allow list";
    EXPECT_TRUE(rs.st.expect("append 1001 4003 \\r\\n" + refused + " (" + std::to_string(TRIES - 1) + " times)", 5000));
    EXPECT_EQ(timesLogged(refused), 2u);
    EXPECT_EQ(timesLogged("Accepting Request...."), 1u);
}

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

// Something in the allow list's place that cannot be read refuses every
// peer, with one line that says why.
struct UnreadableListCase {
    const char *name;
    void (*make)(const std::string &path);
    const char *why;
};

const UnreadableListCase unreadableCases[] = {
    {"Folder", [](const std::string &p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); }, "not a regular file"},
    {"LinkToNothing", [](const std::string &p) { ASSERT_EQ(symlink((p + ".gone").c_str(), p.c_str()), 0); },
     "No such file or directory"},
};

class UnreadableAllowList : public AllowedPeers, public ::testing::WithParamInterface<UnreadableListCase> {};

TEST_P(UnreadableAllowList, RefusesEveryPeer)
{
    rs.st.dir.make();
    const std::string list = rs.st.dir.vantrelDir() + "/allow";
    ASSERT_NO_FATAL_FAILURE(GetParam().make(list));
    ASSERT_NO_FATAL_FAILURE(startServer(nullptr));
    RawPeer peer;
    ASSERT_TRUE(peer.connectTo(port, "127.0.0.1"));
    EXPECT_TRUE(rs.st.expect("append 1001 4003 \\r\\nRefused 127.0.0.1: not in the allow list"));
    EXPECT_TRUE(peer.endsWithin(5000));
    EXPECT_EQ(timesLogged("Allow list " + list + " cannot be read (" + GetParam().why + "): every peer is refused"), 1u);
    EXPECT_EQ(timesLogged("Only peers in the allow list"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Places, UnreadableAllowList, ::testing::ValuesIn(unreadableCases),
                         [](const auto &row) { return std::string(row.param.name); });

// The lowest descriptor number that process pid has free: the limit on
// descriptors that leaves it none to open.
rlim_t lowestFreeDescriptor(int pid)
{
    std::set<long> used;
    for (const auto &e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
        used.insert(std::stol(e.path().filename().string()));
    rlim_t n = 0;
    while (used.count(static_cast<long>(n)))
        ++n;
    return n;
}

// A server that runs out of descriptors cannot take a waiting client: it
// keeps listening, says so once, does not spin, and takes the client when
// it can again.
TEST_F(AllowedPeers, ServerOutOfDescriptorsKeepsListening)
{
    ASSERT_NO_FATAL_FAILURE(startServer(nullptr));
    const int pid = rs.st.child.pid;
    rlimit usual{};
    ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, nullptr, &usual), 0);
    const rlimit none{lowestFreeDescriptor(pid), usual.rlim_max};
    ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &none, nullptr), 0);
    RawPeer peer;
    ASSERT_TRUE(peer.connectTo(port, "127.0.0.1"));
    const std::string failed = "accept failed: 24 (Too many open files)";
    ASSERT_TRUE(child_waitLine(&rs.st.child, "append 1001 4003 \\r\\n" + failed, 5000, true));
    // Long enough for the server to try again on a heartbeat tick. A loop
    // woken by the waiting client would wake thousands of times; the bound
    // leaves room for a sanitizer's own background thread.
    const long before = processWakeups(pid);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_LT(processWakeups(pid) - before, 300) << "wake-ups in three seconds short of descriptors";
    ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &usual, nullptr), 0);
    expectTaken(&peer);
    EXPECT_EQ(timesLogged(failed), 1u);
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
        listening = loopbackListener(port);
        ASSERT_GE(listening, 0);
        cp.configure([&](StationConfig &c) {
            c.netCfg = NETCFG_CLIENT | ROLE_CONTROLPOINT;
            std::strcpy(c.IPaddress, "127.0.0.1");
            c.IPport = port;
            c.zarnState.pincfg = 0x0F; // PTT, sidetone, both key outputs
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

    // The peer's marks set, and Tune and Pause pressed (they go to the peer).
    void peerStateShown()
    {
        remote.sendBytes(packet(0x33, 23));
        ASSERT_TRUE(cp.st.expect("text 1001 4079 Remote Zarn Ver:23"));
        remote.sendBytes(packet(0x36, 0x1E)); // break-in, busy, tune, wait
        ASSERT_TRUE(cp.st.expect("text 1001 4071 Wait"));
        remote.sendBytes(packet(0x37, 0));
        ASSERT_TRUE(cp.st.expect("text 1001 4081 +"));
        cp.st.send("click 4009");
        ASSERT_TRUE(cp.st.expect("text 1001 4009 Off"));
        cp.st.send("click 4010");
        ASSERT_TRUE(cp.st.expect("text 1001 4010 Go"));
    }
    // Nothing of the peer's state shows after the link's end, and Tune and
    // Pause read as the control point's own keyer is.
    void peerStateGone()
    {
        for (const char *line : {"4079 Remote Zarn Closed", "4072  ", "4071  ", "4067  ", "4066  ", "4081  ",
                                 "4009 Tune", "4010 Pause"})
            EXPECT_TRUE(cp.st.expect(std::string("text 1001 ") + line, 15000)) << line;
    }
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

// The pin configuration of every settings load on a keyer line.
std::vector<uint8_t> loadedPincfgs(const Bytes &line)
{
    constexpr size_t LOAD_SIZE = 18, PINCFG_AT = 14;
    std::vector<uint8_t> pincfgs;
    for (size_t i = 0; i + LOAD_SIZE <= line.size(); ++i)
        if (line[i] == 0x0F && line[i + 16] == 0x07 && line[i + 17] == 0x15)
            pincfgs.push_back(line[i + PINCFG_AT]);
    return pincfgs;
}

// A control point never drives the transmitter, whatever its server sends:
// PTT and both key outputs are masked out of every settings record its
// keyer loads (its own at the bring-up, the server's), and the tune key the
// server pressed goes up when the server leaves.
TEST_F(ControlPointAndRawServer, ServerCannotKeyTheControlPointsTransmitter)
{
    Bytes settings = packet(0x24, 0);
    const uint8_t s[] = {0x04, 20, 5, 50, 0, 0, 5, 20, 0, 0, 0, 50, 50, 0x0D, 255}; // PTT, both key outputs
    std::memcpy(settings.data() + 4, s, sizeof s);
    remote.sendBytes(settings);
    remote.sendBytes(packet(0x29, 1)); // tune
    ASSERT_TRUE(cp.waitReceived({0x0B, 0x01}));
    // The server's record reaches the keyer (its bytes 1 to 12 as zarnsim
    // shows them). A load goes after the tune key of the same pass, and two
    // loads asked for before one pass share it, so the count of loads is
    // two (bring-up; the connection's with the server's) or three.
    const std::string serverFields = "140532000005140000003232";
    EXPECT_TRUE(eventually([&] { return cp.keyerState("settings").substr(2, 24) == serverFields; }))
        << cp.keyerState("settings");
    const std::vector<uint8_t> pincfgs = loadedPincfgs(cp.received());
    EXPECT_GE(pincfgs.size(), 2u);
    for (uint8_t pincfg : pincfgs)
        EXPECT_EQ(pincfg & 0x0D, 0) << static_cast<int>(pincfg);
    EXPECT_EQ(cp.keyerState("settings").substr(26, 2), "00");
    const size_t mark = cp.received().size();
    remote.leave();
    EXPECT_TRUE(cp.st.expect("text 1001 4076 Connection Closed"));
    EXPECT_TRUE(cp.waitReceived({0x0B, 0x00}, mark)) << hexText(cp.received());
    EXPECT_TRUE(cp.releasedFrom(mark));
    EXPECT_EQ(cp.keyerState("tune"), "0");
}

// How often the mismatch line was asked for, by the send box's text: each
// line once, or as often as the count it carries says.
long mismatchesLogged(const std::string &box, long *lines)
{
    const std::string line = "processIPpacket: client/server mismatch";
    long total = 0;
    *lines = 0;
    for (size_t at = box.find(line); at != std::string::npos; at = box.find(line, at + 1)) {
        ++*lines;
        long times = 1;
        std::sscanf(box.c_str() + at + line.size(), " (%ld times)", &times);
        total += times;
    }
    return total;
}

// A server that floods the control point with version requests (which only
// a server answers): the control point logs the mismatch at most once a
// second, with how often it came, and stays responsive.
TEST_F(ControlPointAndRawServer, FloodOfWrongPacketsIsLoggedWithItsCount)
{
    constexpr long FLOOD = 20000;
    const auto start = std::chrono::steady_clock::now();
    Bytes flood;
    for (long i = 0; i < FLOOD; ++i) {
        const Bytes one = packet(0x21, 0);
        flood.insert(flood.end(), one.begin(), one.end());
    }
    remote.sendBytes(flood);
    remote.sendBytes(packet(0x33, 77));
    ASSERT_TRUE(cp.st.expect("text 1001 4079 Remote Zarn Ver:77", 60000));
    long lines = 0, total = 0;
    // The count held last goes to the log on a heartbeat tick.
    eventually([&] { return (total = mismatchesLogged(cp.st.dump()[4003], &lines)) == FLOOD; }, 10000);
    EXPECT_EQ(total, FLOOD);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LE(lines, seconds + 2);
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

// A control point whose server stops reading: typing goes on until the send
// limit ends the connection, and the stream the server then reads to its
// end holds whole packets only, so no packet is misread.
TEST(ControlPointAndSilentServer, StreamEndsOnAPacketBoundary)
{
    const int port = freeLoopbackPort();
    const int listening = loopbackListener(port, INADDR_LOOPBACK, 4096); // it holds little of what is sent
    ASSERT_GE(listening, 0);
    KeyedStation cp;
    cp.configure([&](StationConfig &c) {
        c.netCfg = NETCFG_CLIENT | NETCFG_NO_LOCAL_PORT | ROLE_CONTROLPOINT;
        std::strcpy(c.IPaddress, "127.0.0.1");
        c.IPport = port;
    });
    ASSERT_TRUE(cp.st.start());
    cp.st.send("click 4011");
    RawPeer server;
    server.fd = accept(listening, nullptr, nullptr);
    close(listening);
    ASSERT_GE(server.fd, 0);
    ASSERT_TRUE(cp.st.expect("text 1001 4076 Connected to server."));
    // More than any send buffer holds, typed while nobody reads.
    // A dump after each line of typing reads the station's output up to it.
    const std::string closed = "text 1001 4076 Connection Closed";
    const auto &lines = cp.st.child.lines;
    for (int i = 0; i < 40 && std::find(lines.begin(), lines.end(), closed) == lines.end(); ++i) {
        cp.st.send("key 4003 " + std::string(10000, 'e'));
        cp.st.dump();
    }
    ASSERT_NE(std::find(lines.begin(), lines.end(), closed), lines.end());
    const Bytes got = server.read(64 << 20, 5000);
    EXPECT_GT(got.size(), 20u);
    EXPECT_EQ(got.size() % 20, 0u) << got.size() << " bytes";
}

// The remote side closes the link: nothing it reported shows any more.
TEST_F(ControlPointAndRawServer, PeerClosingClearsWhatItShowed)
{
    peerStateShown();
    remote.leave();
    ASSERT_TRUE(cp.st.expect("text 1001 4076 Connection Closed"));
    peerStateGone();
}

// Heartbeats without replies end the link 10 to 12 s after the last reply.
TEST_F(ControlPointAndRawServer, UnansweredHeartbeatsEndTheLink)
{
    peerStateShown();
    ASSERT_TRUE(cp.st.expect("append 1001 4003 \\r\\nNo heartbeat reply from the remote side for 10 s: connection closed",
                             18000));
    ASSERT_TRUE(cp.st.expect("text 1001 4076 Connection Closed"));
    peerStateGone();
    EXPECT_TRUE(remote.endsWithin(5000));
}

// An unasked version 255 says that the remote keyer went away; a later real
// version shows as before. An asked-for 255 (a server without a keyer) shows
// as a version.
TEST_F(ControlPointAndRawServer, VersionOf255UnaskedMeansTheRemoteKeyerClosed)
{
    remote.sendBytes(packet(0x33, 255));
    ASSERT_TRUE(cp.st.expect("text 1001 4079 Remote Zarn Ver:255"));
    remote.sendBytes(packet(0x33, 255));
    ASSERT_TRUE(cp.st.expect("text 1001 4079 Remote Zarn Closed"));
    remote.sendBytes(packet(0x33, 23));
    ASSERT_TRUE(cp.st.expect("text 1001 4079 Remote Zarn Ver:23"));
}

} // namespace
