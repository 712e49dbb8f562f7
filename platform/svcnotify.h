// SPDX-License-Identifier: GPL-3.0-or-later
// svcnotify: telling the service manager how the service stands, in
// systemd's notification protocol: datagrams of "NAME=value" lines
// (READY=1, STATUS=..., WATCHDOG=1, STOPPING=1) to the socket that
// NOTIFY_SOCKET names. A process started without that variable has no
// manager to tell: svcnotify_open says so and every send does nothing.
//
// Names: svcnotify_*. Failures are false, with the reason in words. The
// socket's address is a path ("/run/systemd/notify") or, after an '@', a
// name in the abstract namespace; the socket is closed on exec. Nothing of
// the environment is changed.
//
// Thread context: the main thread only; svcnotify_open before the first
// send, svcnotify_close at the end. A send never waits: a message that the
// manager cannot take at once is not sent, and the caller may try again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Makes the socket to the manager that NOTIFY_SOCKET names. False when
// there is none (*why empty) or its address cannot be used (*why says why).
bool svcnotify_open(std::string *why);
// A manager is listening: sends go somewhere.
bool svcnotify_active();
// Sends one message, lines "NAME=value" each ended by '\n', as one
// datagram; false when it did not go now (no manager, its queue is full,
// it has gone), with errno set.
bool svcnotify_send(std::string_view message);
// Closes the socket; the sends that follow do nothing.
void svcnotify_close();
// The interval of the watchdog the manager keeps on this process, in
// microseconds (WATCHDOG_USEC, when WATCHDOG_PID is unset or names this
// process); 0 when it keeps none.
uint64_t svcnotify_watchdogUsec();
