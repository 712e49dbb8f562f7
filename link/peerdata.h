// SPDX-License-Identifier: GPL-3.0-or-later
// The connection to the peer once it is made: its start and end, and its
// byte stream, plain or through the secure link's session, cut into packets:
// heartbeat replies for the heartbeat (peerheartbeat.h), the rest for the
// owner. While connected, its socket (and session) belong to the
// packet sender (link/packet.h), which packets go out through.
//
// The end of the stream, or a failed read, ends the connection; so does the
// heartbeat's silence rule (peerheartbeat.h). A plain client whose stream
// began with a TLS record (a secure server's alert) says at the end that the
// server wants a key. At its end the owner lets go
// of what the peer held before the socket closes; a server then listens on,
// and an unattended client tries again.
//
// Names: peerdata_*. Thread context: the main thread only.
#pragma once

#include "peerint.h"

#include <string>

// The connection on fd (with its secure session, or null on the plain link)
// to peer ("a.b.c.d port N") begins: packets go to it, it is read, the
// heartbeat starts afresh, and the link is marked connected.
void peerdata_begin(int fd, SecureSession *secure, const std::string &peer);
// Reads what the secure session holds already (what came with the end of
// its handshake, which no readiness of the socket announces); nothing on the
// plain link.
void peerdata_readHeld();
// fd is ready: true when it was the connection's, which was read.
bool peerdata_onSocket(int fd);
// The connection ends: the link is marked down and the owner told, then the
// socket closes.
void peerdata_end(PeerEnd why);
// When *fd is the connection's socket: hands it back to the packet sender,
// which closes it, sets *fd to -1 and returns true.
bool peerdata_release(int *fd);
// Forgets an unfinished packet (Close).
void peerdata_close();
