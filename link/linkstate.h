// SPDX-License-Identifier: GPL-3.0-or-later
// The state of the link to the peer station, and the flow control that
// typing and the message sender ask before each character.
//
// Thread context: the three flags (g_Connected, g_NetPending, g_remoteXoff)
// are written on the main thread (the link's events, the routing table's
// peer status, Close and the start-up) through the setters below only; the
// two that flow depends on wake whoever waits for flow. The heartbeat
// counter is written by the link's heartbeat and the error count by the
// dispatcher, both on the main thread. Everything here is read from any
// thread.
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
// Pending is no part of flow: its setter wakes nobody.
void link_setPending(int on);
void link_setRemoteXoff(int on);

// Non-zero when no further byte may be sent now: while connected the peer's
// flow stop, otherwise the local keyer's (which is also non-zero when no
// keyer is open).
int zarn_xoff_ip();

// Waiting for flow without polling. Whoever changes what zarn_xoff_ip()
// answers (the keyer, through its flow hook; the link's state; the peer's
// status) or what a waiter's stop condition looks at calls flow_changed().
void flow_changed();
// Installs flow_changed() as the keyer's flow hook (once; flow_wait() does it
// too), so that the keyer's flow changes reach flow_changed().
void flow_watchKeyer();
// One more party that flow_changed() tells, after the waiters: the station's
// keyer backlog, which feeds the keyer's send ring as it drains. It runs on
// the caller's thread, possibly with the keyer's locks held, so it must not
// call into the keyer. nullptr removes it.
void flow_setListener(void (*listener)());
// Sleeps until zarn_xoff_ip() lets a byte go (true) or stop() holds (false);
// stop() is tested first. Any thread but the main thread, which must not
// wait for other threads.
bool flow_wait(const std::function<bool()> &stop);
