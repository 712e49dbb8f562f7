// SPDX-License-Identifier: GPL-3.0-or-later
// Letting go of the local transmitter when the program ends, so that it is
// never left keyed: whatever this station (or a message run) pressed on its
// keyer is released before the keyer's threads stop.
//
// Thread context: the main thread, after the windows are gone (mt_shutdown):
// it waits for the keyer's transmit thread without serving window calls.
#pragma once

// With a keyer open: the queued text and the keyer's own buffer cleared, key
// up, pause off, the software paddles released, and a PTT that a message
// turned on ([P]) turned off. Waits, a bounded time, until all of it has been
// written. Nothing without a keyer.
void releaseTransmitter();
