// SPDX-License-Identifier: GPL-3.0-or-later
// A client's side of the link: its connection to the server, the secure
// handshake on it, and trying again until it links.
//
// A connection that could not be made, or whose handshake failed or was not
// done PEER_HANDSHAKE_LIMIT after the connection (checked on the heartbeat
// tick), reads "Failed to connect" with the reason. A client that did not
// link, or lost its link for any reason (the peer closed it, silence, a
// network error), tries again after a wait that starts at one heartbeat tick
// (2 s), doubles after each failure and stops growing at a minute; the
// owner hears how long it waits (PeerHandler::retryIn). The link stays
// pending meanwhile, so Close ends the waiting.
//
// Names: peerdial_*. Thread context: the main thread only.
#pragma once

#include "peerint.h"

#include <cstdint>

// A new start: no try is due, and the waits start short again.
void peerdial_reset();
// Connects fd (the client's new socket, now this part's) to addr:port: 1
// when the connection is made or under way, 0 after a connect log line (fd
// closed).
int peerdial_start(int fd, uint32_t addr, uint16_t port);
// Schedules the next try and keeps the link pending: true when it did
// (never for a server).
bool peerdial_retryLater();
// fd is ready: true when it was the client's connection under way or its
// handshake, which went as far as it could.
bool peerdial_onSocket(int fd);
// The heartbeat tick: a due try is made, and a handshake past its deadline
// fails.
void peerdial_tick(PeerClock::time_point now);
// The connection ended: its socket closes, and a try is scheduled.
void peerdial_linkLost();
// The client's socket is open.
bool peerdial_holds();
// Closes the client's socket; no try is due.
void peerdial_close();
