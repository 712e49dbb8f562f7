// SPDX-License-Identifier: GPL-3.0-or-later
// The packets only two Vantrels speak: their bytes, field by field, and
// what a receiver reads back from them, the malformed ones included.
#include "link/paddlepacket.h"
#include "support/bytes.h"

#include <gtest/gtest.h>

namespace {

Bytes bytesOf(const LinkPacket &pkt)
{
    const auto *b = reinterpret_cast<const uint8_t *>(&pkt);
    return Bytes(b, b + sizeof pkt);
}

TEST(PaddlePacket, TimedChangesOnTheWire)
{
    const PaddleChange changes[] = {
        {0x0000123456789ALL, 0x02}, // left closed
        {0x0000123456789ALL + 41230, 0x03}, // both, 41.23 ms later
        {0x0000123456789ALL + 80000, 0x01}, // right alone, 80 ms after the first
        {0x0000123456789ALL + 655350, 0x00}, // open, at the offsets' reach
    };
    const Bytes expected = {
        0xA5,                               // sync
        0x3A,                               // PKT_PADDLES
        4,                                  // four changes
        0x00,                               // p2
        0x00, 0x12, 0x34, 0x56, 0x78, 0x9A, // the first change's time, us, 48 bits
        0x1E,                               // states: 00 01 11 10, the first in the low bits
        0x10, 0x1B,                         // second: 4123 x 10 us
        0x1F, 0x40,                         // third: 8000 x 10 us
        0xFF, 0xFF,                         // fourth: 65535 x 10 us
        0x00, 0x00,                         // not used
        0x00,                               // cksum
    };
    const LinkPacket pkt = linkpacket_paddles(changes, 4);
    EXPECT_EQ(hexText(bytesOf(pkt)), hexText(expected));
    PaddleChange back[PADDLES_PER_PACKET];
    ASSERT_EQ(linkpacket_paddlesOf(pkt, back), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(back[i], changes[i]) << "change " << i;
}

// What fits in one packet: not before the first, within 655.35 ms of it.
TEST(PaddlePacket, WhatFitsWithTheFirst)
{
    const PaddleChange first{1000000, 2};
    EXPECT_TRUE(linkpacket_paddlesFit(first, {1000000, 0}));
    EXPECT_TRUE(linkpacket_paddlesFit(first, {1000000 + 655350, 0}));
    EXPECT_FALSE(linkpacket_paddlesFit(first, {1000000 + 655360, 0}));
    EXPECT_FALSE(linkpacket_paddlesFit(first, {999999, 0}));
}

// A packet that says it carries none, or more than fit, carries nothing.
TEST(PaddlePacket, MalformedCountsCarryNothing)
{
    const PaddleChange one{5, 1};
    for (uint8_t count : {0, 5, 255}) {
        LinkPacket pkt = linkpacket_paddles(&one, 1);
        pkt.p1 = count;
        PaddleChange back[PADDLES_PER_PACKET];
        EXPECT_EQ(linkpacket_paddlesOf(pkt, back), 0) << int{count};
    }
}

TEST(PaddlePacket, PlayoutFiguresOnTheWire)
{
    const PlayoutFigures f{45300, 40050, 70000}; // 45.3 ms, 40.05 ms (carried up to 40.1), 70000 late
    const Bytes expected = {
        0xA5,                   // sync
        0x3B,                   // PKT_PLAYOUT
        0x00, 0x00,             // p1, p2
        0x01, 0xC5,             // delay: 453 x 100 us
        0x01, 0x91,             // spread: 401 x 100 us
        0x00, 0x01, 0x11, 0x70, // late changes
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // not used
        0x00,                   // cksum
    };
    const LinkPacket pkt = linkpacket_playout(f);
    EXPECT_EQ(hexText(bytesOf(pkt)), hexText(expected));
    EXPECT_EQ(linkpacket_playoutOf(pkt), (PlayoutFigures{45300, 40100, 70000}));
}

} // namespace
