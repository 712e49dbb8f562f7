// SPDX-License-Identifier: GPL-3.0-or-later
// A link peer played by a test over a real TCP connection on the loopback
// network: raw packets out, whatever the station sends back read with a
// time limit.
#pragma once

#include "support/bytes.h"

#include <cstddef>
#include <cstdint>

struct RawPeer {
    int fd = -1;

    RawPeer() = default;
    RawPeer(const RawPeer &) = delete;
    RawPeer &operator=(const RawPeer &) = delete;
    ~RawPeer();

    // Connects to port on 127.0.0.1, from the loopback address source (such
    // as "127.0.0.2") when one is given.
    bool connectTo(int port, const char *source = nullptr);
    // The port this end was given (what the station's log names), or 0.
    int localPort() const;
    // Closes the connection, as a peer that goes away.
    void leave();
    void sendBytes(const Bytes &b);
    // The next packet with command cmd; the station's own reports (its
    // keyer's status) may come before it. Empty when none came in time.
    Bytes readPacket(uint8_t cmd);
    // Reads n bytes; fewer when the station ends the stream or is silent for
    // timeoutMs.
    Bytes read(size_t n, int timeoutMs = 5000);
    // True when the station ended the connection within timeoutMs.
    bool endsWithin(int timeoutMs);
};

// A link packet: sync byte, command, first parameter, the rest zero.
Bytes packet(uint8_t cmd, uint8_t p1, uint8_t sync = 0xA5);
