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

// Loads the configured keyer settings into the local keyer, adjusted to the
// station's role while connected, and, at a connected control point, sends
// the remote side its settings. zarnf is unchanged afterwards.
void update_defaults();
