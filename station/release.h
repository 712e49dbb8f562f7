// SPDX-License-Identifier: GPL-3.0-or-later
// Letting go of the local transmitter, so that it is never left keyed: Clear
// at either end of a link, the peer's clear, the end of the link, Close and
// the program's end all make the same request.
//
// Thread context: the main thread. releaseTransmitter after the windows are
// gone (mt_shutdown): it waits for the keyer's transmit thread without
// serving window calls.
#pragma once

// The text waiting in the keyer backlog is dropped, then, with a keyer open,
// zarn_release() (the keyer's buffer cleared, tune, pause and the software
// paddle let go, and what buffered PTT and key-down went to the keyer, with
// no byte that could key it on the way: keyer/zarnmgr.h), without waiting.
// Returns zarn_release()'s result.
int releaseKeyer();

// releaseKeyer(), and with a keyer open a wait, a bounded time, until all of
// it has been written.
void releaseTransmitter();
