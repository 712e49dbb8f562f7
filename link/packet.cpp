// Building and sending link packets.
#include "packet.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <sys/socket.h>

namespace {

std::atomic<int> dataSocket{-1}; // where packets go; -1 while the link is down
std::mutex sendLock;             // keeps packets of different threads whole on the stream

} // namespace

void link_setDataSocket(int fd) { dataSocket.store(fd); }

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
    const int fd = dataSocket.load();
    if (fd < 0)
        return;
    const auto *p = reinterpret_cast<const char *>(&pkt);
    size_t left = sizeof pkt;
    while (left > 0) {
        ssize_t n = send(fd, p, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}
