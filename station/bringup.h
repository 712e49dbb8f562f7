// SPDX-License-Identifier: GPL-3.0-or-later
// Open and Close of the station, each with every one of its steps.
//
// Open installs the keyer event handler, attaches the local keyer when the
// configuration asks for it, loads its settings and chooses its mode, and
// starts the link when the network is on, writing each stage into the
// connect log. Close ends a message run, saves the configuration, lets the
// keyer go of the transmitter and leaves it in Zarn1 mode, and releases the
// link.
//
// Thread context: the main thread. Open blocks for the serial open (400 ms),
// the handshake (up to 250 ms per reply) and the keyer's settling (100 ms).
#pragma once

// Opens the station when nothing of it is open: true when every configured
// stage succeeded (or nothing was configured), and Open/Close then reads
// "Close"; false when a stage failed, the reason in the connect log, and no
// serial port stays open.
bool station_open();
// Closes whatever of the station is open; Open/Close reads "Open".
void station_close();
// Something of the station is open: the keyer, or the link (pending,
// listening or connected).
bool station_isOpen();
