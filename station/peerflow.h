// SPDX-License-Identifier: GPL-3.0-or-later
// The flow stop this station reports to its peer. A station that keys for
// its peer (a remote side, a converse station) sends its keyer's status as
// PKT_STATUS; the flow-stop bit of that status covers the whole way to the
// keyer: it is set while the keyer backlog is above its high mark
// (backlog.h), or while the keyer has gone away, whatever the keyer itself
// reports (its own flow stop holds only the send ring, and the backlog takes
// what the ring cannot). A peer that follows the wire contract stops sending
// text while the bit is set, and needs nothing new to do so.
//
// A status packet goes out on every status event of the keyer, and whenever
// the combined flow stop changes between them.
//
// Thread context: peerflow_keyerStatus and peerflow_keyerGone from the
// keyer's receive thread (the event handler); peerflow_changed from any
// thread. Packets go out under one lock, so the last one sent tells the
// state as it is.
#pragma once

#include <cstdint>

// The keyer reported status bits: relayed with the combined flow stop.
void peerflow_keyerStatus(uint8_t bits);
// The backlog's flow stop changed: a status packet when the combined flow
// stop is not the one last sent.
void peerflow_changed();
// The keyer went away: a status with flow stop, and an unsolicited
// PKT_VERSION 255 that a control point shows as "Remote Zarn Closed".
void peerflow_keyerGone();
