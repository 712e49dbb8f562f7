// SPDX-License-Identifier: GPL-3.0-or-later
// Word spaces for letters keyed on the paddles. A keyer's echo of its paddle
// signs has letters and no spaces: it ends a sign three dits after its last
// element and echoes it then, whatever pause follows. Where those letters
// are all that travels (Letter Paddle, or a remote side whose control point
// reads what its keyer sent), the pause is lost. So after each echoed
// letter, once the keyer has stayed idle for two more dits (five dits after
// the last element, between a letter gap of three and a word gap of seven,
// at the speed the keyer keys at), a space goes as an event of its own
// (RT_WORD_SPACE); where it goes, if anywhere, is the routing table's.
//
// Thread context: wordspace_echoed on the keyer's receive thread (it arms
// its timer on the main thread, through mt_call); wordspace_stop on the main
// thread.
#pragma once

#include <cstdint>

// The keyer echoed ch.
void wordspace_echoed(uint8_t ch);
// No space is to come (the station stops, a connection begins or ends).
void wordspace_stop();
