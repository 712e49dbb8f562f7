// SPDX-License-Identifier: GPL-3.0-or-later
// What an unattended station (vantrel-headless --serve) tells its service
// manager (platform/svcnotify.h): that it is ready, how its keyer and its
// link stand, that it is alive, that it stops; and, when it cannot serve at
// all, that it ends with a failure, so that the manager starts it again.
//
// Ready means that the station's Open at start succeeded: a server listens,
// a client's connection (or, unattended, its trying) is under way, a station
// without a network holds its keyer or waits for it. From then on the
// manager's status line reads "Keyer: ...; link: ...". A client is ready
// while it is still trying: waiting to be linked is its work, not its start,
// and its status says that it is not linked yet. So is a station whose
// keyer is not there yet: it serves, and waits for it.
//
// An Open at start that fails (the link cannot start: no address to listen
// on, a port it cannot bind, a configuration it cannot use), or a station
// with nothing to serve (no keyer port and no network), cannot serve: the
// journal and the status line say so and the function given to
// svcreport_start ends the program with a failure.
//
// Off until svcreport_start; the hooks do nothing then. Without a manager
// (no NOTIFY_SOCKET) only the failure acts.
//
// Names: svcreport_*. Thread context: svcreport_start, svcreport_tick,
// svcreport_stopping and svcreport_end on the main thread; svcreport_changed
// and svcreport_opened from any thread (carried out on the main thread while
// the caller waits).
#pragma once

// Turns the reports on; cannotServe is called on the main thread once the
// station is found unable to serve, and must end the program with a failure
// status.
void svcreport_start(void (*cannotServe)());
// The keyer's or the link's state changed: the status line follows.
void svcreport_changed();
// The Open ended, open or not: the first one after the start decides
// between ready and cannot serve.
void svcreport_opened(bool open);
// The heartbeat tick: the watchdog hears that the station is alive, and a
// report the manager could not take before goes again.
void svcreport_tick();
// The station begins to stop.
void svcreport_stopping();
// The reports end: the manager's socket closes.
void svcreport_end();
