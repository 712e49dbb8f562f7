// SPDX-License-Identifier: GPL-3.0-or-later
// A server's side of the link: its listening socket, the allow list read
// afresh at each start, accepting, refusing, and the one client it took.
//
// A connection not in the allow list is refused, and so is a second one
// while a client is connected; refusals are logged folded by address
// (link/refusals.h), at most a line a second. With keys, a connection goes to its secure
// handshake (peerhandshake.h) and comes back through peerlisten_take once
// that is done. An accept that fails for want of descriptors or memory
// pauses accepting until the next heartbeat tick, with one log line until a
// connection is taken again. After its client left, the server listens on.
//
// Names: peerlisten_*. Thread context: the main thread only.
#pragma once

#include "securelink.h"

#include <cstdint>
#include <string>

// A new start: nothing of the last one's accepting holds.
void peerlisten_reset();
// Binds fd (the server's new socket, now this part's) to addr:port and
// listens: 1 when it listens, 0 after a connect log line (fd closed).
int peerlisten_start(int fd, uint32_t addr, uint16_t port);
// fd is ready: true when it was the listening socket, and a connection was
// accepted (or refused, or the accept failed).
bool peerlisten_onSocket(int fd);
// The connection fd from peer:peerPort becomes the client; secure is its
// session, its handshake done (null on the plain link).
void peerlisten_take(int fd, uint32_t peer, uint16_t peerPort, SecureSession *secure);
// Closes a connection from peer that is not taken, and logs why, folded
// with the other refusals.
void peerlisten_refuse(int fd, uint32_t peer, const std::string &why);
// A client is connected.
bool peerlisten_hasClient();
// The client's connection ended: its socket closes, and the server listens
// for the next client.
void peerlisten_clientLeft();
// The heartbeat tick: a paused accept resumes, and the refusals counted a
// second or more go to the log.
void peerlisten_tick();
// A socket of the server's is open: the listening one or the client's.
bool peerlisten_holds();
// Closes the client's socket and the listening one; the refusals counted
// go to the log.
void peerlisten_close();
