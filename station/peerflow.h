// SPDX-License-Identifier: GPL-3.0-or-later
// The flow stop this station reports to its peer. A station that keys for
// its peer (a remote side, a converse station: the routing table decides)
// sends its keyer's status as PKT_STATUS; the flow-stop bit of that status
// covers the whole way to the keyer: it is set while the keyer backlog is
// above its high mark (backlog.h), or while the keyer has gone away,
// whatever the keyer itself reports (its own flow stop holds only the send
// ring, and the backlog takes what the ring cannot). A peer that follows
// the wire contract stops sending text while the bit is set, and needs
// nothing new to do so.
//
// The table's rows send a status on every status event of the keyer, when
// the keyer goes away, and whenever the combined flow stop changes between
// them (RT_FLOW_CHANGED, which peerflow_changed raises).
//
// Thread context: peerflow_status from the thread of the route that sends
// (the keyer's receive thread, the main thread, the backlog's feeder);
// peerflow_changed from any thread. Status packets go out under one lock,
// so the last one sent tells the state as it is.
#pragma once

#include <cstdint>
#include <functional>

// Under the lock: the status to send (the last status bits with the flow
// stop of the whole way) to send(); with onlyIfChanged, only when that flow
// stop is not the one last sent on this connection.
void peerflow_status(bool onlyIfChanged, const std::function<void(uint8_t status)> &send);
// No status went on this connection: the next change goes, whatever went
// before.
void peerflow_forget();
// The backlog's flow stop changed (backlog_start's hook): RT_FLOW_CHANGED.
void peerflow_changed();
