// SPDX-License-Identifier: GPL-3.0-or-later
// A server's secure handshakes under way.
#include "peerhandshake.h"

#include "peerlisten.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

// An address whose own handshake failed gets its next connection no sooner
// than this. At most HANDSHAKES_MOST handshakes are under way at once, and
// at most HANDSHAKES_PER_ADDRESS of one address, so that one address cannot
// hold every slot with handshakes that began and then stalled.
constexpr auto FAILURE_PAUSE = std::chrono::seconds(1);
constexpr size_t HANDSHAKES_MOST = 64;
constexpr size_t HANDSHAKES_PER_ADDRESS = 4;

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

// Takes the handshake at index i off the list; its socket is unwatched, its
// session ended, and the connection is the caller's to close.
Handshake takeOff(size_t i)
{
    const Handshake h = handshakes[i];
    handshakes.erase(handshakes.begin() + static_cast<std::ptrdiff_t>(i));
    peer_endWatch(h.fd);
    return h;
}

// The handshake at index i failed by its own doing: its address waits a
// second before its next try.
void failHandshake(size_t i, const std::string &why)
{
    const Handshake h = takeOff(i);
    secure_end(h.session);
    failedAt[h.addr] = PeerClock::now();
    peerlisten_refuse(h.fd, h.addr, why);
}

// The handshake at index i gives its slot to a newer connection. That is no
// failure of its address, which may try again at once.
void evictHandshake(size_t i)
{
    const Handshake h = takeOff(i);
    secure_end(h.session);
    peerlisten_refuse(h.fd, h.addr, "its connection sent nothing and gave way to a newer one");
}

// Takes the handshake at index i as far as its socket lets it.
void stepHandshake(size_t i)
{
    std::string why;
    const SecureStep step = secure_handshake(handshakes[i].session, &why);
    if (step == SECURE_FAILED) {
        failHandshake(i, why);
        return;
    }
    if (step != SECURE_DONE) {
        peer_watchFor(handshakes[i].fd, step);
        return;
    }
    const Handshake h = takeOff(i);
    if (peerlisten_hasClient()) {
        secure_end(h.session);
        peerlisten_refuse(h.fd, h.addr, "a client is connected already");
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

// The index of the oldest handshake whose peer has sent nothing, of the
// address addr when fromAddr is set (else of any), or -1 when every one has
// begun: a handshake that made progress keeps its slot.
long oldestSilent(uint32_t addr, bool fromAddr)
{
    for (size_t i = 0; i < handshakes.size(); ++i)
        if ((!fromAddr || handshakes[i].addr == addr) && !secure_peerSpoke(handshakes[i].session))
            return static_cast<long>(i);
    return -1;
}

// Makes a slot for a new handshake from addr, by evicting one that has sent
// nothing when the address, or the server, has no slot free: false when
// there was none to evict.
bool makeSlotFor(uint32_t addr)
{
    const auto ofAddr = static_cast<size_t>(
        std::count_if(handshakes.begin(), handshakes.end(), [&](const Handshake &h) { return h.addr == addr; }));
    long victim = -1;
    if (ofAddr >= HANDSHAKES_PER_ADDRESS)
        victim = oldestSilent(addr, true);
    else if (handshakes.size() >= HANDSHAKES_MOST)
        victim = oldestSilent(addr, false);
    else
        return true;
    if (victim < 0)
        return false;
    evictHandshake(static_cast<size_t>(victim));
    return true;
}

} // namespace

void peerhandshake_begin(int fd, uint32_t peer, uint16_t peerPort)
{
    const auto now = PeerClock::now();
    const auto failed = failedAt.find(peer);
    if (failed != failedAt.end() && now - failed->second < FAILURE_PAUSE) {
        peerlisten_refuse(fd, peer, "its last handshake failed less than a second ago");
        return;
    }
    if (!makeSlotFor(peer)) {
        peerlisten_refuse(fd, peer, "every handshake slot is taken by a handshake under way");
        return;
    }
    SecureSession *session = secure_server(fd, &peerKeys);
    if (!session) {
        peerlisten_refuse(fd, peer, "no secure session could be made");
        return;
    }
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
            failHandshake(i, "no handshake within 5 s");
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
