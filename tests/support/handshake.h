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

// The first pass after the handshake, whatever the keyer was left with: its
// buffer cleared, tune, pause and the software paddle off.
inline const Bytes OPEN_RELEASE = {
    0x0A,       // clear
    0x0B, 0x00, // tune off
    0x06, 0x00, // pause off
    0x14, 0x00, // software paddle open
};

// The end of a Zarn2's open sequence (revision 22 and later): the mode, and
// the paddle-state reports with the byte a keyer may take as their argument.
inline const Bytes ZARN2_MODES = {0x00, 0x0B, 0x00, 0x0F, 0x13};
// Its last command. A client links right after the load at its Open, and
// the load of the new connection may then go before it, between the mode
// and the reports; a client's open is done once this is on the line.
inline const Bytes PADDLE_REPORTS_ASKED = {0x00, 0x0F, 0x13};

// What a release sends once a buffered key-down went to a Zarn2 with
// paddle-state reports: the session ends and begins again (a latched key
// lets go), then the mode and the reports as before.
inline const Bytes ZARN2_SESSION_RESTART = concat({{0x00, 0x03}, OPEN_COMMAND, ZARN2_MODES});
