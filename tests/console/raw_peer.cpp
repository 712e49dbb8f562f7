// SPDX-License-Identifier: GPL-3.0-or-later
// Link peers played by tests.
#include "raw_peer.h"

#include "support/loopback.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Plays a link peer over one blocking TCP socket: connectTo opens the descriptor that the other
// methods share, and leave gives it up. Reads wait in poll first, so a silent station cannot hang
// a test. readPacket cuts the stream into 20-byte packets from wherever the last read stopped.
RawPeer::~RawPeer() { leave(); }

bool RawPeer::connectTo(int port, const char *source)
{
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    // Small packets go out at once instead of waiting to be merged with later ones.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (source) {
        // Port 0 leaves the choice of source port to the system.
        sockaddr_in from = loopbackAddress(0);
        if (inet_pton(AF_INET, source, &from.sin_addr) != 1 ||
            bind(fd, reinterpret_cast<const sockaddr *>(&from), sizeof from) != 0)
            return false;
    }
    const sockaddr_in sa = loopbackAddress(port);
    return connect(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) == 0;
}

int RawPeer::localPort() const
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len) != 0)
        return 0;
    return ntohs(sa.sin_port);
}

void RawPeer::leave()
{
    if (fd >= 0)
        close(fd);
    // Makes a second call, such as the destructor's after an explicit leave, do nothing.
    fd = -1;
}

void RawPeer::sendBytes(const Bytes &b) { ASSERT_EQ(write(fd, b.data(), b.size()), static_cast<ssize_t>(b.size())); }

Bytes RawPeer::readPacket(uint8_t cmd)
{
    // Packets with other commands are dropped, and each read starts a fresh time limit.
    for (Bytes p = read(20); p.size() == 20; p = read(20))
        if (p[1] == cmd)
            return p;
    return {};
}

Bytes RawPeer::read(size_t n, int timeoutMs)
{
    Bytes got(n);
    size_t have = 0;
    while (have < n) {
        pollfd p{fd, POLLIN, 0};
        // The limit restarts after every piece, so it bounds silence, not the whole read.
        if (poll(&p, 1, timeoutMs) <= 0)
            break;
        const ssize_t r = ::read(fd, got.data() + have, n - have);
        if (r <= 0)
            break;
        have += static_cast<size_t>(r);
    }
    got.resize(have);
    return got;
}

bool RawPeer::endsWithin(int timeoutMs)
{
    uint8_t b[64];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return false;
        const ssize_t r = ::read(fd, b, sizeof b);
        // A reset counts as an end just as an orderly close does; data before it is discarded.
        if (r <= 0)
            return true;
    }
}

Bytes packet(uint8_t cmd, uint8_t p1, uint8_t sync)
{
    Bytes b(20, 0);
    b[0] = sync;
    b[1] = cmd;
    b[2] = p1;
    return b;
}
