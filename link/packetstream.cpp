// SPDX-License-Identifier: GPL-3.0-or-later
// Reassembling packets from the link's byte stream.
#include "packetstream.h"

#include <algorithm>
#include <cstring>

void stream_feed(PacketStream *s, const uint8_t *bytes, size_t n, const std::function<void(const LinkPacket &)> &onPacket)
{
    while (n > 0) {
        // Takes no more than the packet still lacks: with 15 bytes held and 30 arriving, it takes
        // 5, then 20, and keeps the last 5.
        const size_t take = std::min(n, sizeof(LinkPacket) - s->have);
        std::memcpy(s->partial + s->have, bytes, take);
        s->have += take;
        bytes += take;
        n -= take;
        if (s->have < sizeof(LinkPacket))
            return;
        LinkPacket pkt;
        std::memcpy(&pkt, s->partial, sizeof pkt);
        // Emptied before the callback, so a stream_reset made from within it does no harm.
        s->have = 0;
        onPacket(pkt);
    }
}

void stream_reset(PacketStream *s) { s->have = 0; }
