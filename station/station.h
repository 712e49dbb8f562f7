// SPDX-License-Identifier: GPL-3.0-or-later
// The station's life: what it starts and ends of its own.
//
// station_start installs the station's ports (ports.h), opens the message
// sender (whose runs key as typed text is keyed), starts the keyer backlog's
// feeder thread, and arms the heartbeat's tick on the station's clock
// (clock.h): every 2 s the link's heartbeat and the backlog's drop report.
// station_stop ends them, the sources of work before their consumers: no
// message run may start any more and the running one stops; calls into the
// gone windows return at once, so the sender threads end; the text waiting
// for the keyer is dropped and its feeder ends; the transmitter is released
// while the keyer's threads still run; then they end without another byte
// to the keyer.
//
// Thread context: the main thread. station_stop after the windows are gone
// (it shuts the main thread's calls down, platform/mainthread.h).
#pragma once

#include "ports.h"

void station_start(const StationPorts &set);
void station_stop();
// The front end's window is there, its configuration loaded: it shows the
// station as it stands (the keyers' and the network's state, the speed box
// and the pot lock). Main thread.
void station_windowShown();
// The front end's wake-up for the station's clock came (ClockPort::wakeAt):
// its due timers run.
void station_clockWoke();
