// Letting go of the local transmitter at the program's end, so that it is
// never left keyed. Every other way out (Clear at either end of a link, the
// peer's clear, the end of the link, Close) makes the same request of the
// keyer, zarn_release(), without waiting.
//
// Thread context: the main thread, after the windows are gone (mt_shutdown):
// it waits for the keyer's transmit thread without serving window calls.
#pragma once

// With a keyer open: zarn_release() (the keyer's buffer cleared, tune, pause
// and the software paddle let go, then buffered PTT off and buffered
// key-down off), and a wait, a bounded time, until all of it has been
// written. Nothing without a keyer.
void releaseTransmitter();
