// SPDX-License-Identifier: GPL-3.0-or-later
// The local keyer's state, as the station holds it: one state, one place
// that changes it, one way to ask it.
//
//   CLOSED   no keyer: before Open, after Close, or the port is disabled
//   OPENING  the bring-up is attaching it on a thread of its own (the port,
//            its settling, the handshake): nothing is keyed yet
//   OPEN     attached and loaded: requests and text are taken
//   LOST     it went away (read error, end of file); Close ends it
//   WAITING  lost, and waiting for its port to come back
//
// What the window shows of the local keyer follows the state: "Local
// ZarnN VR OnLine" while open, "Local Zarn Closed" otherwise.
//
// Thread context: keyer_setState from the main thread (Open, Close) and the
// keyer's receive thread (a keyer that went away); keyer_state from any
// thread.
#pragma once

enum KeyerState : int { KEYER_CLOSED, KEYER_OPENING, KEYER_OPEN, KEYER_LOST, KEYER_WAITING };

KeyerState keyer_state();
// The local keyer's status text shows the state as it is. Main thread.
void keyer_showState();
// Sets the state; the local keyer's status text shows it when it changes.
void keyer_setState(KeyerState s);
// The keyer is open: it takes requests and text.
inline bool keyer_isOpen() { return keyer_state() == KEYER_OPEN; }
// Anything of a keyer is held (opening, open, lost or waiting): Close ends it.
inline bool keyer_isHeld() { return keyer_state() != KEYER_CLOSED; }
// The keyer was open and went away (lost or waiting for its port).
inline bool keyer_isGone() { return keyer_state() == KEYER_LOST || keyer_state() == KEYER_WAITING; }
