// SPDX-License-Identifier: GPL-3.0-or-later
// The state of the link to the peer station, and the flow control that
// typing and the message sender ask before each character.
//
// Thread context: the flags are written on the main thread (link events,
// the dispatcher, Close) through the setters below, which wake whoever waits
// for flow; they are read from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

extern std::atomic<int> g_Connected;  // a connection to the peer is up
extern std::atomic<int> g_NetPending; // the link is listening or connecting
extern std::atomic<int> g_remoteXoff; // the peer keyer's flow stop (bit 0 of its last status)
extern std::atomic<uint8_t> g_Echo;   // heartbeat counter, wraps from 255 to 0
extern std::atomic<int> g_IPerrors;   // received packets dropped for a wrong first byte

void link_setConnected(int on);
void link_setRemoteXoff(int on);

// Non-zero when no further byte may be sent now: while connected the peer's
// flow stop, otherwise the local keyer's (which is also non-zero when no
// keyer is open).
int zarn_xoff_ip();

// Waiting for flow without polling. Whoever changes what zarn_xoff_ip()
// answers (the keyer, through its flow hook; the link's state; the peer's
// status) or what a waiter's stop condition looks at calls flow_changed().
void flow_changed();
// Sleeps until zarn_xoff_ip() lets a byte go (true) or stop() holds (false);
// stop() is tested first. Any thread but the main thread, which must not
// wait for other threads.
bool flow_wait(const std::function<bool()> &stop);
