// SPDX-License-Identifier: GPL-3.0-or-later
// The link packet on real sockets: its bytes on the stream, packets from
// several threads never interleaved, a peer that stops reading, and the byte
// stream cut back into packets however it arrives.
#include "link/netsock.h"
#include "link/packet.h"
#include "link/packetstream.h"
#include "support/bytes.h"

#include <cstring>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A connected pair of stream sockets: the link's end (data socket) and the
// peer's end, which the test reads.
class LinkPair : public ::testing::Test {
protected:
    int peer = -1;

    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        link_setDataSocket(fds[0]);
        peer = fds[1];
    }
    void TearDown() override
    {
        link_setDataSocket(-1);
        close(peer);
    }

    // Reads exactly n bytes from the peer's end (or fewer at its end).
    Bytes readPeer(size_t n)
    {
        Bytes got(n);
        size_t have = 0;
        while (have < n) {
            pollfd p{peer, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0)
                break;
            const ssize_t r = read(peer, got.data() + have, n - have);
            if (r <= 0)
                break;
            have += static_cast<size_t>(r);
        }
        got.resize(have);
        return got;
    }
};

TEST_F(LinkPair, PacketBytesOnTheStream)
{
    const ZarnSettings s = {0x44, 22, 6, 45, 12, 14, 8, 30, 1, 2, 15, 55, 48, 0x06, 255};
    sendPacket(linkpacket_settings(s));
    sendPacket(linkpacket_make(PKT_CHAR, 'E'));
    const Bytes settings = {
        0xA5,                   // sync
        0x24,                   // PKT_SETTINGS
        0x00, 0x00,             // p1, p2
        0x44, 22, 6, 45, 12, 14, 8, 30, 1, 2, 15, 55, 48, 0x06, 255, // the settings record
        0x00,                   // check byte, not computed
    };
    const Bytes character = {
        0xA5, 0x22, 'E', 0x00,          // sync, PKT_CHAR, the character, p2
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // no settings record
        0x00,                           // check byte
    };
    EXPECT_EQ(hexText(readPeer(20)), hexText(settings));
    EXPECT_EQ(hexText(readPeer(20)), hexText(character));
}

// Three threads send at once, as the main thread, the keyer's receive thread
// and a message sender do: every packet arrives whole.
TEST_F(LinkPair, PacketsOfThreadsNeverInterleave)
{
    constexpr int PER_THREAD = 2000;
    std::vector<std::thread> senders;
    for (uint8_t cmd : {PKT_CHAR, PKT_ECHO, PKT_STATUS})
        senders.emplace_back([cmd] {
            for (int i = 0; i < PER_THREAD; ++i)
                sendPacket(linkpacket_make(cmd, static_cast<uint8_t>(i)));
        });
    int counts[3] = {0, 0, 0};
    int nextOf[3] = {0, 0, 0};
    for (int i = 0; i < 3 * PER_THREAD; ++i) {
        const Bytes b = readPeer(20);
        ASSERT_EQ(b.size(), 20u);
        ASSERT_EQ(b[0], PKT_SYNC) << "packet " << i;
        const int k = b[1] == PKT_CHAR ? 0 : b[1] == PKT_ECHO ? 1 : b[1] == PKT_STATUS ? 2 : -1;
        ASSERT_GE(k, 0) << "packet " << i << ": " << hexText(b);
        EXPECT_EQ(b[2], static_cast<uint8_t>(nextOf[k]++)); // each thread's packets in order
        ++counts[k];
    }
    for (std::thread &t : senders)
        t.join();
    EXPECT_EQ(counts[0], PER_THREAD);
    EXPECT_EQ(counts[2], PER_THREAD);
}

// A peer that stops reading cannot hold the sender: once a packet does not go
// whole within the limit, the connection ends and later sends return at once.
TEST_F(LinkPair, PeerThatStopsReadingEndsTheConnection)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100000; ++i)
        sendPacket(linkpacket_make(PKT_CHAR, 'X'));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(20));
    // The peer's end sees whole packets, then the end of the stream.
    size_t total = 0;
    uint8_t buf[65536];
    for (;;) {
        const ssize_t r = read(peer, buf, sizeof buf);
        ASSERT_GE(r, 0);
        if (r == 0)
            break;
        total += static_cast<size_t>(r);
    }
    EXPECT_GT(total, 0u);
    EXPECT_EQ(total % sizeof(LinkPacket), 0u) << "a torn packet on the stream";
}

// The stream is cut into packets whatever the reads bring: a packet split at
// every boundary, several in one read.
TEST(PacketStreamTest, WholePacketsInOrderHoweverTheBytesArrive)
{
    Bytes stream;
    for (int i = 0; i < 5; ++i) {
        LinkPacket p{};
        p.sync = PKT_SYNC;
        p.cmd = PKT_CHAR;
        p.p1 = static_cast<uint8_t>('A' + i);
        const auto *b = reinterpret_cast<const uint8_t *>(&p);
        stream.insert(stream.end(), b, b + sizeof p);
    }
    for (size_t chunk : {size_t{1}, size_t{3}, size_t{19}, size_t{20}, size_t{21}, size_t{47}, size_t{100}}) {
        SCOPED_TRACE(chunk);
        PacketStream s;
        std::string got;
        for (size_t at = 0; at < stream.size(); at += chunk)
            stream_feed(&s, stream.data() + at, std::min(chunk, stream.size() - at),
                        [&](const LinkPacket &p) { got += static_cast<char>(p.p1); });
        EXPECT_EQ(got, "ABCDE");
    }
    PacketStream s;
    int n = 0;
    stream_feed(&s, stream.data(), 30, [&](const LinkPacket &) { ++n; });
    stream_reset(&s); // the connection ended mid-packet: its start is dropped
    stream_feed(&s, stream.data(), 20, [&](const LinkPacket &p) { EXPECT_EQ(p.p1, 'A'); ++n; });
    EXPECT_EQ(n, 2);
}

struct DottedCase {
    const char *text;
    bool legal;
};

TEST(NetAddress, DottedAddressesAsTheLinkReadsThem)
{
    const DottedCase rows[] = {
        {"127.0.0.1", true},
        {"192.168.1.20", true},
        {"10.1", true}, // the classic reader takes short forms
        {"2host", false},
        {"", false},
        {"255.255.255.255", false}, // cannot be told from a failure
        {"300.1.1.1", false},
    };
    for (const DottedCase &r : rows) {
        uint32_t addr = 0;
        EXPECT_EQ(net_parseDotted(r.text, &addr), r.legal) << r.text;
    }
    uint32_t a = 0;
    ASSERT_TRUE(net_parseDotted("192.168.1.20", &a));
    EXPECT_EQ(net_dotted(a), "192.168.1.20");
    uint32_t net = 0, loop = 0;
    ASSERT_TRUE(net_parseDotted("192.168.0.0", &net));
    EXPECT_TRUE(net_inSubnet(a, net, 16));
    EXPECT_FALSE(net_inSubnet(a, net, 24));
    EXPECT_TRUE(net_inSubnet(a, a, 32));
    EXPECT_TRUE(net_inSubnet(a, 0, 0));
    ASSERT_TRUE(net_parseDotted("127.0.1.1", &loop));
    EXPECT_TRUE(net_isLoopback(loop));
    EXPECT_FALSE(net_isLoopback(a));
}

} // namespace
