// SPDX-License-Identifier: GPL-3.0-or-later
// What the parts of the peer connection share. Not for the station, which
// meets the link through link/peerconn.h only.
//
//   peerconn.cpp       the entry points of peerconn.h, the link's start, and
//                      what every part uses (this header)
//   peerlisten.cpp     a server: listening, the allow list, accepting and
//                      refusing, the client it took
//   peerhandshake.cpp  a server's secure handshakes under way: connections
//                      that are not its client yet
//   peerdial.cpp       a client: connecting, its secure handshake, trying
//                      again unattended
//   peerdata.cpp       the connection: its start and end, its stream cut
//                      into packets
//   peerheartbeat.cpp  the heartbeat: what goes out each tick, the round
//                      trip, the silence rules
//
// Thread context: the main thread only, as for peerconn.h; so is every part.
#pragma once

#include "linkkeys.h"
#include "netsock.h"
#include "peerconn.h"
#include "securelink.h"

#include <chrono>
#include <cstdint>
#include <string>

using PeerClock = std::chrono::steady_clock;

// The owner's heartbeat tick (peer_heartbeat) comes this often; the link's
// slower waits are counted in its ticks.
inline constexpr auto PEER_HEARTBEAT = std::chrono::seconds(2);
// A secure handshake not done this long after its connection was made
// fails, at a server and at a client alike (checked on the heartbeat tick).
inline constexpr auto PEER_HANDSHAKE_LIMIT = std::chrono::seconds(5);

extern PeerHandler peerOwner; // the station's part, installed by peer_start
extern PeerSetup peerSetup;   // where and how to link, from peer_start
extern LinkKeys peerKeys;     // the secure link's keys, read at the start; not in use: a plain link

// "a.b.c.d port N", as the connect log and the journal name a peer.
std::string peer_addressAndPort(uint32_t addr, uint16_t port);
// A connect log line that ends in a number.
void peer_logNumber(const std::string &text, long value);
// Ends the owner's watch of fd; nothing for -1.
void peer_endWatch(int fd);
// Has the owner watch fd for what a handshake's step waits for.
void peer_watchFor(int fd, SecureStep step);
// The address to bind to (a server) or connect to (a client), as the set-up
// says; false after a connect log line that says why there is none.
bool peer_findAddress(NetHost *host);
// A new socket for the link, or -1 after a connect log line.
int peer_openSocket();
// Closes one of the link's sockets, ends its watch and sets *fd to -1. The
// connection's own socket goes back to the packet sender, which closes it
// under its lock (peerdata_release). Nothing for -1.
void peer_closeSocket(int *fd);
