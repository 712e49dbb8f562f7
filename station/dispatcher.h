// SPDX-License-Identifier: GPL-3.0-or-later
// The packet dispatcher: what a station does with each packet from its peer,
// and the settings push that loads the keyers of both ends, adjusted to each
// station's part in the link.
//
// Thread context: the main thread (the link's read events, connections, the
// setup dialog's Done).
#pragma once

#include "link/packet.h"

// Acts on one received packet: drives the local keyer, shows the peer's
// state, answers a heartbeat and a version request. A packet whose first
// byte is not the sync byte is counted (g_IPerrors) and dropped.
void processIPpacket(const LinkPacket *pkt);

// Loads a settings record into the local keyer. A control point (a station
// of that role with the network on) never drives the transmitter: PTT and
// both key outputs are masked out of every record it loads, its own and one
// from the peer alike.
void loadKeyerSettings(const ZarnSettings *s);

// Loads a settings record into the local keyer without PTT and both key
// outputs, in any role.
void loadKeyerSettingsWithoutTransmitter(const ZarnSettings *s);

// Sends the remote side its settings (PKT_SETTINGS): this station's, with
// the remote side's sidetone and echoes.
void sendRemoteSideSettings();

// Asks the peer for its keyer's revision (PKT_GETVERSION). The answer shows
// as "Remote Zarn Ver:N"; a PKT_VERSION 255 that comes unasked says that the
// peer's keyer went away, and shows as "Remote Zarn Closed".
void askPeerVersion();

// Loads the configured keyer settings into the local keyer, adjusted to the
// station's role while connected, and, at a connected control point, sends
// the remote side its settings (the routing table's RT_SETTINGS). zarnf is
// unchanged afterwards.
void update_defaults();
