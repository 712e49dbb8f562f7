// SPDX-License-Identifier: GPL-3.0-or-later
// What this station keyed of its own (typed text and message runs), as
// whole units, newest last: what a Backspace may take back, and how much of
// the send box goes with it.
//
// Backspace takes back text, and whole buffered commands, but never a
// command that lets an output go (a message's [N], 18 00): taken back while
// it still waits, it would leave the transmitter on. Nor does it take back
// a command whose arguments have not all come (the next byte would become a
// command of its own). What it takes back, the send box loses too.
//
// Thread context: keyed_add from the main thread (typing) and a message
// sender; the others from the main thread. One lock.
#pragma once

#include <cstdint>
#include <string>

// One byte of this station's own stream, as it is keyed. Returns the text
// that shows the unit the byte completed (keyer/zarnunit.h), or "" while
// the unit waits for its arguments: the send box shows each unit whole, so
// that a Backspace takes back exactly what it shows.
std::string keyed_add(uint8_t b);
// Takes back the newest unit keyed: how many characters it shows as in the
// send box (at least 1), or 0 when there is none or it must not be taken
// back.
int keyed_takeBack();
// Nothing keyed so far can be taken back any more: a Clear, the link's end,
// Close.
void keyed_forget();
