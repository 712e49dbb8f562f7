// Letting go of the local transmitter, so that it is never left keyed: the
// one release that every way out uses (Clear at either end of a link, the
// peer's clear, the end of the link, the program's end).
//
// Thread context: the main thread.
#pragma once

// Lets go of everything that can key the transmitter through the local
// keyer: the queued text and the keyer's own buffer cleared (0A), pause and
// tune off and the software paddle open (each when it was on), and then,
// after the clear so that they act at once on an empty buffer, buffered PTT
// off (18 00) and buffered key-down off (19 00), whatever this station
// believes was sent before: a message, or the peer, may have left either on.
// Returns at once; nothing without a keyer.
void releaseKeyer();
// The same at the program's end, after the windows are gone (mt_shutdown):
// waits, a bounded time, until all of it has been written.
void releaseTransmitter();
