// SPDX-License-Identifier: GPL-3.0-or-later
// The station's keyer event handler, which the station installs in the
// keyer module (zarn_setEventHandler) when it opens.
//
// Thread context: the keyer's receive thread.
#pragma once

#include <cstdint>

// One event of the local keyer: lCmd a ZARN_EV_* code, lParam its parameter.
void keyerEvent(int lCmd, int lParam);
// A keyer was attached: it has reported no paddle state yet. Main thread,
// before its first event can matter (the bring-up).
void keyerEvents_attached();
// The peer's software paddle state went to the keyer (any thread).
void keyerEvents_softPaddle(uint8_t state);
