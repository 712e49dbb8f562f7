// SPDX-License-Identifier: GPL-3.0-or-later
// Open and Close of the station, each with every one of its steps.
//
// Open installs the keyer event handler, attaches the local keyer when the
// configuration asks for it (on a thread of its own: the window goes on
// meanwhile), loads its settings and chooses its mode, and starts the link
// when the network is on, writing each stage into the connect log; when
// every stage succeeded Open/Close reads "Close". Close ends a message run,
// saves the configuration, lets the keyer go of the transmitter and leaves
// it in Zarn1 mode, and releases the link.
//
// Thread context: the main thread. Neither blocks for the keyer's
// attachment, but a Close while it runs waits for its end (the handshake's
// time at most).
#pragma once

// Opens the station when nothing of it is open. A failed stage leaves its
// reason in the connect log, no serial port open, and Open/Close reading
// "Open".
void station_open();
// Closes whatever of the station is open; Open/Close reads "Open".
void station_close();
// Something of the station is open: the keyer (opening too), or the link
// (pending, listening or connected).
bool station_isOpen();
// The program ends: an attachment under way is waited for, and its port
// closed; so is a wait for a keyer that went away (keyerheal.h).
void station_endOpening();
// An unattended station (vantrel-headless --serve): a keyer that cannot be
// attached at Open is waited for (keyerheal.h) while the link starts all
// the same. Before the Open.
void station_serveUnattended();
