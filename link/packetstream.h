// SPDX-License-Identifier: GPL-3.0-or-later
// Cutting the link's byte stream into packets. TCP delivers bytes, not
// packets: one read may bring part of a packet or several of them. The
// stream keeps what it has of an unfinished packet and hands on every whole
// one exactly once, in order.
//
// Thread context: one stream belongs to one connection and its reader (the
// main thread).
#pragma once

#include "packet.h"

#include <cstddef>
#include <cstdint>
#include <functional>

struct PacketStream {
    uint8_t partial[sizeof(LinkPacket)]; // the start of the next packet
    size_t have = 0;                     // bytes of it received
};

// Takes n received bytes and calls onPacket for each packet they complete.
void stream_feed(PacketStream *s, const uint8_t *bytes, size_t n, const std::function<void(const LinkPacket &)> &onPacket);
// Forgets an unfinished packet (the connection ended).
void stream_reset(PacketStream *s);
