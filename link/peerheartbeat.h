// SPDX-License-Identifier: GPL-3.0-or-later
// The heartbeat and its rules. On each tick of a connection a heartbeat
// (PKT_PING with the counter g_Echo, which then counts on) goes out, unless
// the role's silence rule says to send none. Its reply (PKT_PINGREPLY with
// the same counter) is handled here alone: it counts as a reply for the
// silence rule, and the owner hears of it once (PeerHandler::heartbeatReply)
// with the mark it carries (its counter even) and the round trip, negative
// when no reply to that counter was due. The silence rules, by the
// station's role (PeerSilence), each counted from the time the last packet
// that counts was read and checked on the tick:
//   - PEER_SILENCE_HEARD (a remote side): no heartbeats go out; a connection
//     on which no packet came for 10 s ends;
//   - PEER_SILENCE_REPLIES (a control point): a connection whose heartbeats
//     got no reply for 10 s ends;
//   - PEER_SILENCE_NONE: heartbeats go out, nothing ends.
// So a connection ends 10 to 12 s after the last word, with a connect log
// line that says why, and an outage of 4 s on a path with a 300 ms round
// trip ends none.
//
// Names: peerheartbeat_*. Thread context: the main thread only.
#pragma once

#include "peerint.h"

#include <cstdint>

// A connection began: it counts as heard and replied to now, and no reply
// is due.
void peerheartbeat_begin();
// A packet with the right first byte came from the peer.
void peerheartbeat_heard();
// A heartbeat reply came with counter value echo: the owner hears of it.
void peerheartbeat_replied(uint8_t echo);
// The heartbeat tick, on a connection: the silence rule, then the heartbeat.
void peerheartbeat_tick(PeerSilence rule, PeerClock::time_point now);
