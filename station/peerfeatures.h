// SPDX-License-Identifier: GPL-3.0-or-later
// What the peer of this connection said it speaks (PKT_FEATURES,
// link/paddlepacket.h). Every station announces what it speaks when a
// connection is made (a row of the routing table); a peer that never
// announces, the older program among them, gets only what the older program
// knows. A feature counts once the peer has announced it: this station
// announced it first, or does so in the same greeting, and sends nothing of
// it before it has heard the peer's.
//
// Thread context: peerfeatures_heard and peerfeatures_forget on the main
// thread (the dispatcher, the link's events); peerfeatures_timedPaddles
// from any thread (the routing table's state, read on the keyer's receive
// thread too).
#pragma once

#include <cstdint>

// The peer announced FEATURE_* bits.
void peerfeatures_heard(uint8_t bits);
// A connection began or ended: the peer has announced nothing.
void peerfeatures_forget();
// Paddle changes with their times go to the peer, and the peer plays them.
bool peerfeatures_timedPaddles();
