// SPDX-License-Identifier: GPL-3.0-or-later
// The connection's start and end, and its stream cut into packets.
#include "peerdata.h"

#include "linkstate.h"
#include "packetstream.h"
#include "peerdial.h"
#include "peerheartbeat.h"
#include "peerlisten.h"

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>

namespace {

int dataFd = -1;                     // the connection's socket (a server's client, a client's own); link/packet's
SecureSession *dataSecure = nullptr; // its session (owned by link/packet), or null: the plain link
PacketStream rx;                     // what has come of the next packet
std::string peerName;                // "a.b.c.d port N" of the peer, for the journal's line at the end
std::string streamStart;             // the first bytes of a plain connection's stream, to tell a TLS record by

// The first bytes of a TLS record (an alert or a handshake, version 3.x):
// what a server of the secure link answers a plain station with.
bool isTlsRecordStart(const std::string &bytes)
{
    return bytes.size() >= 2 && (bytes[0] == 0x15 || bytes[0] == 0x16) && bytes[1] == 0x03;
}

// Keeps the first bytes of a plain stream.
void keepStreamStart(const uint8_t *bytes, size_t n)
{
    constexpr size_t KEPT = 2;
    streamStart.append(reinterpret_cast<const char *>(bytes), std::min(n, KEPT - std::min(KEPT, streamStart.size())));
}

// A whole packet: one with the right first byte is word from the peer. A
// heartbeat reply goes to the heartbeat, every other packet to the owner
// (one with a wrong first byte too, which the owner counts and drops).
void onPacket(const LinkPacket &pkt)
{
    if (pkt.sync != PKT_SYNC) {
        peerOwner.packet(pkt);
        return;
    }
    peerheartbeat_heard();
    if (pkt.cmd == PKT_PINGREPLY)
        peerheartbeat_replied(pkt.p1);
    else
        peerOwner.packet(pkt);
}

// Data from the peer, cut into packets; the end of the stream, or a failed
// read, ends the connection.
void onData()
{
    uint8_t buf[4096];
    const ssize_t n = recv(dataFd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
        keepStreamStart(buf, static_cast<size_t>(n));
        stream_feed(&rx, buf, static_cast<size_t>(n), onPacket);
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    peerdata_end(PEER_END_STREAM);
}

// Data on the secure link: every record there is, for the session may hold
// decrypted bytes that no readiness of the socket announces.
void onSecureData()
{
    uint8_t buf[4096];
    for (;;) {
        const int fd = dataFd;
        const ssize_t n = secure_recv(dataSecure, buf, sizeof buf);
        if (n == -1)
            return;
        if (n <= 0) {
            peerdata_end(PEER_END_STREAM);
            return;
        }
        stream_feed(&rx, buf, static_cast<size_t>(n), onPacket);
        if (dataFd != fd)
            return; // a packet's handling ended the connection
    }
}

} // namespace

void peerdata_begin(int fd, SecureSession *secure, const std::string &peer)
{
    dataFd = fd;
    dataSecure = secure;
    peerName = peer;
    streamStart.clear();
    link_setDataSocket(fd, secure);
    stream_reset(&rx);
    peerheartbeat_begin();
    peerOwner.watch(fd, PEER_WATCH_READ);
    link_setConnected(1);
}

void peerdata_readHeld()
{
    if (dataSecure)
        onSecureData();
}

bool peerdata_onSocket(int fd)
{
    if (fd != dataFd)
        return false;
    if (dataSecure)
        onSecureData();
    else
        onData();
    return true;
}

void peerdata_end(PeerEnd why)
{
    peerOwner.journal("Closed: " + peerName);
    link_setConnected(0);
    peerOwner.ended(why);
    if (!peerSetup.server && isTlsRecordStart(streamStart))
        peerOwner.log("\r\nThe server uses the secure link: this station needs a key in its link.keys that the server lists");
    stream_reset(&rx);
    if (peerSetup.server)
        peerlisten_clientLeft();
    else
        peerdial_linkLost();
}

bool peerdata_release(int *fd)
{
    if (*fd != dataFd)
        return false;
    link_setDataSocket(-1);
    dataFd = -1;
    dataSecure = nullptr;
    *fd = -1;
    return true;
}

void peerdata_close() { stream_reset(&rx); }
