// SPDX-License-Identifier: GPL-3.0-or-later
// The test relay that stands for the network between two stations: what it
// delays arrives late and in order, and a stall or a partition lets nothing
// through, and takes no new client, until it ends.
#include "support/linkrelay.h"
#include "support/loopback.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A server behind the relay and one client through it.
class RelayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const int port = freeLoopbackPort();
        listener = loopbackListener(port);
        ASSERT_GE(listener, 0);
        std::string why;
        ASSERT_TRUE(relay.start(port, &why)) << why;
    }
    void TearDown() override
    {
        for (int fd : {client, server, listener})
            if (fd >= 0)
                close(fd);
    }
    // Connects the client; the relay connects it through at once unless
    // the network is partitioned.
    void connectClient()
    {
        client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in sa = loopbackAddress(relay.port());
        ASSERT_EQ(connect(client, reinterpret_cast<const sockaddr *>(&sa), sizeof sa), 0);
    }
    // The server's side of the carried connection, within ms; false if none.
    bool acceptServer(int ms)
    {
        pollfd p{listener, POLLIN, 0};
        if (poll(&p, 1, ms) != 1)
            return false;
        server = accept(listener, nullptr, nullptr);
        return server >= 0;
    }
    // Up to n bytes that reach fd within ms.
    static Bytes receive(int fd, size_t n, int ms)
    {
        Bytes got;
        const auto deadline = Clock::now() + milliseconds(ms);
        while (got.size() < n) {
            const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
            pollfd p{fd, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, static_cast<int>(left)) != 1)
                break;
            uint8_t buf[256];
            const ssize_t r = recv(fd, buf, std::min(sizeof buf, n - got.size()), 0);
            if (r <= 0)
                break;
            got.insert(got.end(), buf, buf + r);
        }
        return got;
    }
    static void sendByte(int fd, uint8_t b) { ASSERT_EQ(send(fd, &b, 1, MSG_NOSIGNAL), 1); }

    LinkRelay relay;
    int listener = -1;
    int client = -1;
    int server = -1;
};

TEST_F(RelayTest, DelayedChunksArriveLateAndInOrderBothWays)
{
    relay.setDelay({std::chrono::microseconds(30000), std::chrono::microseconds(20000)}, 7);
    connectClient();
    ASSERT_TRUE(acceptServer(2000));
    const auto sent = Clock::now();
    Bytes expected;
    for (uint8_t i = 0; i < 20; ++i) {
        sendByte(client, i);
        sendByte(server, static_cast<uint8_t>(100 + i));
        expected.push_back(i);
        std::this_thread::sleep_for(milliseconds(2)); // separate chunks, each with its own delay
    }
    EXPECT_EQ(receive(server, 20, 5000), expected);
    const Bytes back = receive(client, 20, 5000);
    ASSERT_EQ(back.size(), 20u);
    for (uint8_t i = 0; i < 20; ++i)
        EXPECT_EQ(back[i], 100 + i);
    EXPECT_GE(Clock::now() - sent, milliseconds(10)); // at least base minus jitter
    EXPECT_EQ(relay.connections().back().toServer, expected);
}

TEST_F(RelayTest, AStallHoldsWhatIsSentUntilItEnds)
{
    connectClient();
    ASSERT_TRUE(acceptServer(2000));
    relay.stall(milliseconds(300));
    const auto sent = Clock::now();
    sendByte(client, 'A');
    EXPECT_EQ(receive(server, 1, 5000), Bytes{'A'});
    EXPECT_GE(Clock::now() - sent, milliseconds(290));
}

TEST_F(RelayTest, APartitionRefusesClientsAndPassesNothingUntilItHeals)
{
    connectClient();
    ASSERT_TRUE(acceptServer(2000));
    relay.partition();
    sendByte(client, 'B');
    EXPECT_TRUE(receive(server, 1, 200).empty());
    const int other = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in sa = loopbackAddress(relay.port());
    EXPECT_NE(connect(other, reinterpret_cast<const sockaddr *>(&sa), sizeof sa), 0);
    close(other);
    relay.heal();
    EXPECT_EQ(receive(server, 1, 2000), Bytes{'B'});
}

} // namespace

namespace {

// Packets of the code dropped vanish from both ways, whole, however the
// stream is cut; the others pass in order.
TEST_F(RelayTest, DroppedPacketsVanishBothWays)
{
    relay.dropPackets(0x39);
    connectClient();
    ASSERT_TRUE(acceptServer(2000));
    auto packetOf = [](uint8_t cmd, uint8_t p1) {
        Bytes b(20, 0);
        b[0] = 0xA5;
        b[1] = cmd;
        b[2] = p1;
        return b;
    };
    const Bytes stream = concat({packetOf(0x22, 'A'), packetOf(0x39, 1), packetOf(0x22, 'B')});
    for (int fd : {client, server}) {
        // In three pieces that cut the packets.
        ASSERT_EQ(send(fd, stream.data(), 7, MSG_NOSIGNAL), 7);
        ASSERT_EQ(send(fd, stream.data() + 7, 30, MSG_NOSIGNAL), 30);
        ASSERT_EQ(send(fd, stream.data() + 37, stream.size() - 37, MSG_NOSIGNAL), static_cast<ssize_t>(stream.size() - 37));
    }
    const Bytes expected = concat({packetOf(0x22, 'A'), packetOf(0x22, 'B')});
    EXPECT_EQ(receive(server, 40, 5000), expected);
    EXPECT_EQ(receive(client, 40, 5000), expected);
}

} // namespace
