// SPDX-License-Identifier: GPL-3.0-or-later
// Both ends of a secure link in one process, on a socket pair: a server
// session and a client session with the same key, their handshake done, for
// fuzz targets that drive the record layer. The server's session is the one
// a station reads the peer's bytes through.
#pragma once

#include "link/linkkeys.h"
#include "link/securelink.h"

#include <string>

struct SecurePair {
    LinkKeys keys;                    // the server's: the one key
    int serverFd = -1, clientFd = -1; // non-blocking
    SecureSession *server = nullptr;
    SecureSession *client = nullptr;
};

// Makes the pair and runs its handshake to the end, waiting on the sockets;
// false (with *why) when it failed.
bool securepair_open(SecurePair *p, std::string *why);
// Ends both sessions and closes both sockets.
void securepair_close(SecurePair *p);
