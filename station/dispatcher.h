// SPDX-License-Identifier: GPL-3.0-or-later
// The packet dispatcher: each packet from the peer becomes its event of the
// routing table (routing.h), and the few things of the peer's packets that
// are the dispatcher's own: the version shown, and bytes refused as text
// counted and logged; and the records the table loads and sends.
//
// Thread context: the main thread (the link's read events, connections, the
// setup dialog's Done).
#pragma once

#include "link/packet.h"

// Acts on one received packet. A packet whose first byte is not the sync
// byte is counted (g_IPerrors) and dropped.
void processIPpacket(const LinkPacket *pkt);

// How a record is loaded (the routing table decides): with or without PTT
// and both key outputs, and with paddle echo on or as the record has it (a
// remote side's keyer echoes the signs its control point keys on the
// software paddle while timed keying runs, so that the control point reads
// what went on air).
struct KeyerLoad {
    bool transmitter;
    bool paddleEcho;
};
// Loads a settings record into the local keyer.
void loadKeyerSettings(const ZarnSettings &s, KeyerLoad how);

// What a control point's remote side gets: the control point's settings,
// sidetone by "Remote Sidetone" (then not only for the paddles), paddle echo
// off and serial echo on, so that every byte it keys comes back as an echo.
ZarnSettings remoteSideSettings();

// A version request went to the peer: its answer shows as "Remote Zarn
// Ver:N"; a PKT_VERSION 255 that comes unasked says that the peer's keyer
// went away, and shows as "Remote Zarn Closed".
void peerVersionAsked();
// The peer said, with an unasked version 255, that its keyer went away, and
// has not said since that it is back: text sent to it would be keyed by
// none. Any thread.
bool dispatcher_peerKeyerAway();
// The connection ended: the next peer has said nothing yet.
void dispatcher_linkEnded();

// Loads the configured keyer settings into the local keyer, adjusted to the
// station's role while connected, and, at a connected control point, sends
// the remote side its settings (the routing table's RT_SETTINGS). zarnf is
// unchanged afterwards.
void update_defaults();
