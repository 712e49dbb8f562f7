// SPDX-License-Identifier: GPL-3.0-or-later
// A server's secure handshakes under way. With keys, a new connection
// becomes the server's client (peerlisten_take) only once its handshake is
// done, so connections that say nothing hold no slot: handshakes run side by
// side, at most 64, at most 4 of one address. When there is no slot for a
// new connection, the oldest handshake whose peer has sent nothing gives
// way to it (of the same address, when that address has its 4); one whose
// peer began its handshake keeps its slot, and when every handshake has
// begun the new connection is refused. Each handshake fails
// PEER_HANDSHAKE_LIMIT after its connection was made (checked on the
// heartbeat tick). An address whose own handshake failed (wrong key, not the
// secure link, too slow) is refused for a second after it; one that gave
// way is not. A handshake done while a client is connected is refused.
//
// Names: peerhandshake_*. Thread context: the main thread only.
#pragma once

#include "peerint.h"

#include <cstdint>

// The accepted connection fd from peer:peerPort starts its handshake, unless
// its address failed one within the second or no slot can be had.
void peerhandshake_begin(int fd, uint32_t peer, uint16_t peerPort);
// fd is ready: true when it was a handshake's, which went as far as it could.
bool peerhandshake_onSocket(int fd);
// The heartbeat tick: handshakes past their deadline fail, and failures
// older than the pause are forgotten.
void peerhandshake_tick(PeerClock::time_point now);
// Ends every handshake under way, and forgets the failures.
void peerhandshake_endAll();
