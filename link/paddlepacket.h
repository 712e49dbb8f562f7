// SPDX-License-Identifier: GPL-3.0-or-later
// The packets that only two Vantrels speak, and only once each has heard the
// other announce them (PKT_FEATURES): paddle changes with their times, and
// what the far end's playout of them measured. An older program ignores
// their codes, as it ignores every code it does not know, and never
// announces them, so it never gets them.
//
// Multi-byte fields are big-endian.
//
// PKT_FEATURES   p1  what the sender speaks: FEATURE_* bits
//
// PKT_PADDLES    p1  the number of changes, 1 to PADDLES_PER_PACKET
//                data[0..5]   the first change's time: microseconds on the
//                             sender's monotonic clock, 48 bits
//                data[6]      the changes' paddle states, two bits each, the
//                             first in bits 1-0 (0x02 left, 0x01 right)
//                data[7..12]  the second to fourth change's time after the
//                             first, 16 bits each in units of 10 us (up to
//                             655 ms)
//
// PKT_PLAYOUT    data[0..1]   the playout delay, in units of 100 us
//                data[2..3]   the spread of arrival against stamp over the
//                             playout's window, in units of 100 us
//                data[4..7]   the changes played late since the connection
//
// Every byte the layout does not name is 0.
//
// Thread context: any thread; pure functions.
#pragma once

#include "packet.h"

#include <cstdint>

enum : uint8_t {
    FEATURE_TIMED_PADDLES = 0x01, // PKT_PADDLES and PKT_PLAYOUT
};

enum { PADDLES_PER_PACKET = 4 };

// One change of the paddles: when, on the sender's clock, and the state
// after it.
struct PaddleChange {
    int64_t atUs;
    uint8_t state; // 0x02 left, 0x01 right
    bool operator==(const PaddleChange &) const = default;
};

// Whether next can travel in one packet with first: it is not before it, and
// within the offsets' reach.
bool linkpacket_paddlesFit(const PaddleChange &first, const PaddleChange &next);
// PKT_PADDLES with changes[0 .. n), n from 1 to PADDLES_PER_PACKET, each
// fitting with the first; a later change's time is carried to 10 us.
LinkPacket linkpacket_paddles(const PaddleChange *changes, int n);
// The changes of a PKT_PADDLES into out: their number, 0 for a packet that
// carries none or more than PADDLES_PER_PACKET.
int linkpacket_paddlesOf(const LinkPacket &pkt, PaddleChange out[PADDLES_PER_PACKET]);

// What a playout measured (microseconds; carried to 100 us, up to 6.5 s).
struct PlayoutFigures {
    int64_t delayUs = 0;
    int64_t spreadUs = 0;
    uint32_t late = 0;
    bool operator==(const PlayoutFigures &) const = default;
};
LinkPacket linkpacket_playout(const PlayoutFigures &f);
PlayoutFigures linkpacket_playoutOf(const LinkPacket &pkt);
