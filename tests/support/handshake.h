// SPDX-License-Identifier: GPL-3.0-or-later
// The open handshake as the program writes it to the keyer's line: the
// tests of the keyer module, of zarnsim and of a whole station check it, and
// the zarnsim tests play it themselves.
#pragma once

#include "bytes.h"

// The wake-up byte, written three times, each a write of its own, before the
// echo test.
inline constexpr uint8_t WAKE_BYTE = 0x13;

inline const Bytes ECHO_TEST = {
    0x00, 0x04, // echo test: the keyer sends the next byte back
    0x55,       // the test byte
};

inline const Bytes OPEN_COMMAND = {
    0x00, 0x02, // open: the keyer answers with its revision
};

// The line up to the echo test: all a keyer that fails it gets.
inline const Bytes WAKE_AND_ECHO_TEST = concat({{WAKE_BYTE, WAKE_BYTE, WAKE_BYTE}, ECHO_TEST});

// The whole handshake with a keyer that answers.
inline const Bytes HANDSHAKE = concat({WAKE_AND_ECHO_TEST, OPEN_COMMAND});
