// SPDX-License-Identifier: GPL-3.0-or-later
// The link packet: twenty bytes, the same in both directions and in memory.
//
// A packet carries a command code, two one-byte parameters and, for
// PKT_SETTINGS only, a whole keyer settings record. All fields are single
// bytes, so there is no byte order; a packet is the next twenty bytes of the
// stream.
//
// Thread context: sendPacket may be called from the main thread, the keyer's
// receive thread and the message sender at once; each packet reaches the
// socket whole, never interleaved with another, under one lock that also
// guards the socket's swap and close, so no packet reaches a closed or reused
// descriptor. link_setDataSocket on the main thread.
#pragma once

#include "keyer/zarnsettings.h"

#include <cstddef>
#include <cstdint>

enum : uint8_t { PKT_SYNC = 0xA5 };

// Command codes.
enum : uint8_t {
    PKT_GETVERSION = 0x21,
    PKT_CHAR = 0x22,
    PKT_SETTINGS = 0x24,
    PKT_WPM = 0x25,
    PKT_PING = 0x26,
    PKT_CLEARBUF = 0x27,
    PKT_PAUSE = 0x28,
    PKT_KEY = 0x29,
    PKT_BACKSPACE = 0x2A,
    PKT_VERSION = 0x33,
    PKT_ECHO = 0x34,
    PKT_STATUS = 0x36,
    PKT_PINGREPLY = 0x37,
    PKT_DIRECTKEY = 0x38,
};

struct LinkPacket {
    uint8_t sync;           // always PKT_SYNC
    uint8_t cmd;            // command code
    uint8_t p1;             // first parameter
    uint8_t p2;             // written 0, never read
    ZarnSettings zarnState; // PKT_SETTINGS only; not filled otherwise
    uint8_t cksum;          // neither computed nor tested
};
static_assert(sizeof(LinkPacket) == 20);
static_assert(offsetof(LinkPacket, zarnState) == 4 && offsetof(LinkPacket, cksum) == 19);

// How long one packet may take to be taken by a peer that stopped reading;
// after that the connection ends rather than freeze the sending thread.
inline constexpr int LINK_SEND_LIMIT_MS = 500;

struct SecureSession;

// The connected socket that packets go to (it becomes this module's to
// close), or -1 for none; the previous one is closed. With secure, a
// session whose handshake is done, packets go through it (link/securelink.h),
// and it too becomes this module's to end.
void link_setDataSocket(int fd, SecureSession *secure = nullptr);

// Builds a packet and sends it whole on the data socket. zarnState may be
// null: offsets 4 to 18 are then zero. A packet sent while there is no data
// socket is lost without a report. A packet is written only once the
// socket's send queue has room for all of it; one that finds no room within
// LINK_SEND_LIMIT_MS ends the connection (the socket is shut down, which its
// reader sees as the end of the stream): a stream is never left with part
// of a packet.
void sendPacket(uint8_t cmd, uint8_t p1, uint8_t p2, const ZarnSettings *zarnState);
