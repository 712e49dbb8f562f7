// SPDX-License-Identifier: GPL-3.0-or-later
// Building and sending link packets on the data socket, which this file owns.
#include "packet.h"

#include "securelink.h"

#include <cerrno>
#include <cstring>
#include <chrono>
#include <linux/sockios.h>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

std::mutex sendLock;              // keeps packets whole and in order; guards dataSocket and dataSecure
int dataSocket = -1;              // where packets go; -1 while the link is down
SecureSession *dataSecure = nullptr; // the secure link's session on dataSocket, or null

// How soon a full send queue is looked at again.
constexpr auto ROOM_RECHECK = std::chrono::milliseconds(5);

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

// Whether fd's send queue has room for n more bytes. Linux reports twice the
// size that was asked for, the other half being for its own bookkeeping, so
// the bytes it holds are measured against half of SO_SNDBUF. A socket that
// cannot say lets the send decide.
bool roomFor(int fd, size_t n)
{
    int queued = 0, size = 0;
    socklen_t len = sizeof size;
    if (ioctl(fd, SIOCOUTQ, &queued) != 0 || getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, &len) != 0)
        return true;
    return static_cast<size_t>(queued) + n <= static_cast<size_t>(size / 2);
}

// Waits, at most until deadline, until fd can take n bytes whole. Writable
// alone is not enough: a send can start in the room left in the last
// segment and find no buffer for the rest, and a packet cut there is torn
// for good when the peer stops reading. No event says that the queue has
// drained below the mark, so a writable socket without the room is asked
// again shortly; that happens only while the peer is not reading, and never
// beyond the send limit.
bool waitForRoom(int fd, size_t n, std::chrono::steady_clock::time_point deadline)
{
    while (waitWritable(fd, deadline)) {
        if (roomFor(fd, n))
            return true;
        std::this_thread::sleep_for(ROOM_RECHECK);
    }
    return false;
}

// One try at writing bytes: the count written, -1 when the socket takes
// nothing now, -2 when it failed.
ssize_t writeSome(int fd, SecureSession *secure, const uint8_t *bytes, size_t n)
{
    if (secure)
        return secure_send(secure, bytes, n);
    for (;;) {
        const ssize_t put = send(fd, bytes, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put >= 0)
            return put;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return -1;
        if (errno != EINTR)
            return -2;
    }
}

// Sends all of bytes within the limit; false when the socket failed or the
// peer did not take them in time. Nothing is written until all of it fits,
// so a peer that stops reading leaves the stream ending on a packet boundary.
// A secure session takes the bytes as one record.
bool sendWhole(int fd, SecureSession *secure, const uint8_t *bytes, size_t n)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LINK_SEND_LIMIT_MS);
    if (!waitForRoom(fd, secure ? secure_wireSize(secure, n) : n, deadline))
        return false;
    while (n > 0) {
        const ssize_t put = writeSome(fd, secure, bytes, n);
        if (put > 0) {
            bytes += put;
            n -= static_cast<size_t>(put);
        } else if (put == -1) {
            if (!waitWritable(fd, deadline))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

void link_setDataSocket(int fd, SecureSession *secure)
{
    std::lock_guard<std::mutex> g(sendLock);
    if (dataSecure != secure)
        secure_end(dataSecure);
    dataSecure = secure;
    if (dataSocket >= 0 && dataSocket != fd)
        close(dataSocket);
    dataSocket = fd;
}

LinkPacket linkpacket_make(uint8_t cmd, uint8_t p1)
{
    LinkPacket pkt;
    pkt.cmd = cmd;
    pkt.p1 = p1;
    return pkt;
}

LinkPacket linkpacket_settings(const ZarnSettings &s)
{
    LinkPacket pkt = linkpacket_make(PKT_SETTINGS);
    std::memcpy(pkt.data, &s, sizeof s);
    return pkt;
}

ZarnSettings linkpacket_settingsOf(const LinkPacket &pkt)
{
    ZarnSettings s;
    std::memcpy(&s, pkt.data, sizeof s);
    return s;
}

void sendPacket(const LinkPacket &packet)
{
    LinkPacket pkt = packet;
    pkt.sync = PKT_SYNC;
    std::lock_guard<std::mutex> g(sendLock);
    if (dataSocket < 0)
        return;
    // A packet that could not go whole would leave the stream torn, and every
    // later packet misread: the connection ends instead. The shutdown shows
    // on the main thread as the end of the stream.
    if (!sendWhole(dataSocket, dataSecure, reinterpret_cast<const uint8_t *>(&pkt), sizeof pkt))
        shutdown(dataSocket, SHUT_RDWR);
}
