// SPDX-License-Identifier: GPL-3.0-or-later
// Building and sending link packets on the data socket, which this file owns.
#include "packet.h"

#include <cerrno>
#include <chrono>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::mutex sendLock; // keeps packets whole and in order; guards dataSocket
int dataSocket = -1; // where packets go; -1 while the link is down

// Waits until fd takes more bytes, at most until deadline.
bool waitWritable(int fd, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, POLLOUT, 0};
        const int r = poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR)
            continue;
        return r > 0 && (p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLHUP | POLLNVAL));
    }
}

// Sends all of bytes within the limit; false when the socket failed or the
// peer did not take them in time.
bool sendWhole(int fd, const uint8_t *bytes, size_t n)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LINK_SEND_LIMIT_MS);
    while (n > 0) {
        const ssize_t put = send(fd, bytes, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put > 0) {
            bytes += put;
            n -= static_cast<size_t>(put);
        } else if (put < 0 && errno == EINTR) {
            continue;
        } else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitWritable(fd, deadline))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

void link_setDataSocket(int fd)
{
    std::lock_guard<std::mutex> g(sendLock);
    if (dataSocket >= 0 && dataSocket != fd)
        close(dataSocket);
    dataSocket = fd;
}

void sendPacket(uint8_t cmd, uint8_t p1, uint8_t p2, const ZarnSettings *zarnState)
{
    LinkPacket pkt{};
    pkt.sync = PKT_SYNC;
    pkt.cmd = cmd;
    pkt.p1 = p1;
    pkt.p2 = p2;
    if (zarnState)
        pkt.zarnState = *zarnState;
    std::lock_guard<std::mutex> g(sendLock);
    if (dataSocket < 0)
        return;
    // A packet that could not go whole would leave the stream torn, and every
    // later packet misread: the connection ends instead. The shutdown shows
    // on the main thread as the end of the stream.
    if (!sendWhole(dataSocket, reinterpret_cast<const uint8_t *>(&pkt), sizeof pkt))
        shutdown(dataSocket, SHUT_RDWR);
}
