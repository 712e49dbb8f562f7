// SPDX-License-Identifier: GPL-3.0-or-later
// The link packet: twenty bytes, the same in both directions and in memory.
//
// A packet is a value: a command code, two one-byte parameters and a data
// area of fifteen bytes, whose meaning is the command's: PKT_SETTINGS
// carries a whole keyer settings record there (linkpacket_settings), every
// other command of the older program leaves it zero; the commands only two
// Vantrels speak lay theirs out in paddlepacket.h. All fields are single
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
    // Only between two Vantrels, once each announced them (paddlepacket.h);
    // an older program ignores these codes.
    PKT_FEATURES = 0x39,
    PKT_PADDLES = 0x3A,
    PKT_PLAYOUT = 0x3B,
};

inline constexpr size_t LINK_DATA_SIZE = 15;

struct LinkPacket {
    uint8_t sync = PKT_SYNC;             // always PKT_SYNC
    uint8_t cmd = 0;                     // command code
    uint8_t p1 = 0;                      // first parameter
    uint8_t p2 = 0;                      // written 0, never read
    uint8_t data[LINK_DATA_SIZE] = {};   // the command's data: for PKT_SETTINGS the settings record
    uint8_t cksum = 0;                   // neither computed nor tested
    bool operator==(const LinkPacket &) const = default;
};
static_assert(sizeof(LinkPacket) == 20);
static_assert(offsetof(LinkPacket, data) == 4 && offsetof(LinkPacket, cksum) == 19);
static_assert(sizeof(ZarnSettings) == LINK_DATA_SIZE, "the settings record fills the data area");

// A packet of command cmd with its first parameter, the data area zero.
LinkPacket linkpacket_make(uint8_t cmd, uint8_t p1 = 0);
// PKT_SETTINGS with the record s in its data area.
LinkPacket linkpacket_settings(const ZarnSettings &s);
// The settings record in a packet's data area.
ZarnSettings linkpacket_settingsOf(const LinkPacket &pkt);

// How long one packet may take to be taken by a peer that stopped reading;
// after that the connection ends rather than freeze the sending thread.
inline constexpr int LINK_SEND_LIMIT_MS = 500;

struct SecureSession;

// The connected socket that packets go to (it becomes this module's to
// close), or -1 for none; the previous one is closed. With secure, a
// session whose handshake is done, packets go through it (link/securelink.h),
// and it too becomes this module's to end.
void link_setDataSocket(int fd, SecureSession *secure = nullptr);

// Sends a packet whole on the data socket, its sync byte always PKT_SYNC. A
// packet sent while there is no data socket is lost without a report. A
// packet is written only once the socket's send queue has room for all of
// it; one that finds no room within LINK_SEND_LIMIT_MS ends the connection
// (the socket is shut down, which its reader sees as the end of the stream):
// a stream is never left with part of a packet.
void sendPacket(const LinkPacket &packet);
