// SPDX-License-Identifier: GPL-3.0-or-later
// The secure link's record layer: TLS 1.3 with a pre-shared key and an
// ephemeral elliptic-curve key exchange (GnuTLS's ECDHE-PSK), on a
// connected non-blocking socket. The link packets travel inside unchanged.
//
// Names: secure_*. A session is made for a socket (which stays its caller's
// to close), steps through its handshake as the socket gets ready, and then
// carries the stream; secure_end ends it.
//
// Thread context: the handshake, secure_recv and secure_end on the main
// thread; once the handshake is done, secure_send may run on another thread
// at the same time as secure_recv (one sender at a time: the packet
// sender's lock), which the library allows for one sender and one receiver.
#pragma once

#include "linkkeys.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

struct SecureSession;

enum SecureStep {
    SECURE_DONE,        // the handshake is complete
    SECURE_WANTS_READ,  // call again when the socket is readable
    SECURE_WANTS_WRITE, // call again when the socket is writable
    SECURE_FAILED,      // the handshake failed; *why says why
};

// A server's session on fd: it accepts a client that presents one of keys
// (which must outlive the session). Null when the library refused.
SecureSession *secure_server(int fd, const LinkKeys *keys);
// A client's session on fd, presenting key.
SecureSession *secure_client(int fd, const LinkKey &key);
// Takes the handshake as far as the socket lets it.
SecureStep secure_handshake(SecureSession *s, std::string *why);
// True once a server's peer has sent its first byte, whether or not the
// handshake has read it yet; a client's session answers false.
bool secure_peerSpoke(const SecureSession *s);
// The name of the key the session uses (after the handshake).
std::string secure_keyName(const SecureSession *s);
// Reads stream bytes: their count, 0 at the stream's end, -1 when nothing
// is there now, -2 when the session failed.
ssize_t secure_recv(SecureSession *s, uint8_t *buf, size_t size);
// How many bytes a record of n bytes takes on the socket.
size_t secure_wireSize(const SecureSession *s, size_t n);
// Sends n bytes as one record: the count sent, -1 when the socket takes
// nothing now (call again with the same bytes once it is writable), -2 when
// the session failed.
ssize_t secure_send(SecureSession *s, const uint8_t *bytes, size_t n);
// Tells the peer the stream ends, if the socket takes it at once, and frees
// the session. Null is taken.
void secure_end(SecureSession *s);
