// SPDX-License-Identifier: GPL-3.0-or-later
// A server's secure handshakes under way.
#include "peerhandshake.h"

#include "peerlisten.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

// An address whose handshake failed gets its next connection no sooner than
// this; at most this many handshakes are under way at once.
constexpr auto FAILURE_PAUSE = std::chrono::seconds(1);
constexpr size_t HANDSHAKES_MOST = 64;

// A connection whose handshake is under way: not yet the server's client.
struct Handshake {
    int fd;
    SecureSession *session;
    uint32_t addr;
    uint16_t port;
    PeerClock::time_point deadline;
};

std::vector<Handshake> handshakes;                   // under way, oldest first
std::map<uint32_t, PeerClock::time_point> failedAt; // the last failed handshake of each address, for a second

// Ends the handshake at index i without a client: its address waits a
// second before its next try.
void dropHandshake(size_t i, const std::string &why)
{
    Handshake h = handshakes[i];
    handshakes.erase(handshakes.begin() + static_cast<std::ptrdiff_t>(i));
    peer_endWatch(h.fd);
    secure_end(h.session);
    failedAt[h.addr] = PeerClock::now();
    peerlisten_refuse(h.fd, peer_addressAndPort(h.addr, h.port), why);
}

// Takes the handshake at index i as far as its socket lets it.
void stepHandshake(size_t i)
{
    std::string why;
    const SecureStep step = secure_handshake(handshakes[i].session, &why);
    if (step == SECURE_FAILED) {
        dropHandshake(i, why);
        return;
    }
    if (step != SECURE_DONE) {
        peer_watchFor(handshakes[i].fd, step);
        return;
    }
    const Handshake h = handshakes[i];
    handshakes.erase(handshakes.begin() + static_cast<std::ptrdiff_t>(i));
    peer_endWatch(h.fd);
    if (peerlisten_hasClient()) {
        secure_end(h.session);
        peerlisten_refuse(h.fd, peer_addressAndPort(h.addr, h.port), "a client is connected already");
        return;
    }
    peerlisten_take(h.fd, h.addr, h.port, h.session);
}

// The index of the handshake on fd, or -1.
long handshakeOn(int fd)
{
    for (size_t i = 0; i < handshakes.size(); ++i)
        if (handshakes[i].fd == fd)
            return static_cast<long>(i);
    return -1;
}

} // namespace

void peerhandshake_begin(int fd, uint32_t peer, uint16_t peerPort)
{
    const auto now = PeerClock::now();
    const auto failed = failedAt.find(peer);
    if (failed != failedAt.end() && now - failed->second < FAILURE_PAUSE) {
        peerlisten_refuse(fd, net_dotted(peer), "its last handshake failed less than a second ago");
        return;
    }
    SecureSession *session = secure_server(fd, &peerKeys);
    if (!session) {
        peerlisten_refuse(fd, peer_addressAndPort(peer, peerPort), "no secure session could be made");
        return;
    }
    if (handshakes.size() >= HANDSHAKES_MOST)
        dropHandshake(0, "too many handshakes under way");
    handshakes.push_back({fd, session, peer, peerPort, now + PEER_HANDSHAKE_LIMIT});
    stepHandshake(handshakes.size() - 1);
}

bool peerhandshake_onSocket(int fd)
{
    const long i = handshakeOn(fd);
    if (i < 0)
        return false;
    stepHandshake(static_cast<size_t>(i));
    return true;
}

void peerhandshake_tick(PeerClock::time_point now)
{
    for (size_t i = handshakes.size(); i-- > 0;)
        if (now >= handshakes[i].deadline)
            dropHandshake(i, "no handshake within 5 s");
    std::erase_if(failedAt, [&](const auto &f) { return now - f.second >= FAILURE_PAUSE; });
}

void peerhandshake_endAll()
{
    for (const Handshake &h : handshakes) {
        peer_endWatch(h.fd);
        secure_end(h.session);
        int fd = h.fd;
        net_close(&fd);
    }
    handshakes.clear();
    failedAt.clear();
}
