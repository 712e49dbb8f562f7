// SPDX-License-Identifier: GPL-3.0-or-later
// The operator's actions, wherever they come from (the main window, its
// input controls, a message run, the keyer's pushbuttons and paddles). Where
// each goes (to the peer over the link, to the local keyer, or to both, by
// the link's state and the station's role) is decided by the routing table
// (routing.h).
//
// Thread context: the main thread, except act_keyByte (also a message
// sender), act_startMessage, act_paddles and act_keyerGone (also the keyer's
// receive thread).
#pragma once

#include <cstdint>

// Typing, the message buttons, Tune and the keyer's pushbuttons act only
// while the link is down or the station is the control point.
bool act_gateOpen();
// Keys one byte of typed text or of a message: to the peer while connected,
// to the local keyer's backlog (also while connected), and at the end of the
// send box.
void act_keyByte(uint8_t ch);
// A character typed into the send box: through the gate, upper-cased; a
// backspace takes back the last character (at the keyer and in the send
// box); a character is keyed unless flow is stopped, and ends a running
// message; anything else (Enter, control characters) is dropped: it would
// reach the keyer as a command.
void act_typed(uint8_t ch);
// Takes back the last character: at the peer while connected, else here:
// from the keyer backlog first, then from the keyer.
void act_backspace();
// A new speed: to the peer while connected, and to the local keyer.
void act_speed(uint8_t wpm);
// Clear: Tune and Pause read off, the local keyer released (release.h: the
// keyer backlog dropped, the keyer's buffer and ring emptied), and while
// connected the peer's keyer too (its clear, pause off and tune off).
void act_clear();
// The Tune button, through the gate: Tune turns on or off, its button says
// so, and the key goes to the peer while connected, else to the local keyer.
void act_toggleTune();
// Tune and Pause let go on the local keyer, and their buttons read so: when
// a keyer opens (its open command ends both) and when a control point's
// link ends (its buttons drove the peer's keyer, and now drive its own).
void act_releaseTuneAndPause();
// The Pause button: Pause turns on or off, its button says so, and it goes
// to the peer while connected (a remote side only shows it), else to the
// local keyer.
void act_togglePause();
// Starts stored message number (1 to 6) from msgBuf, through the gate.
void act_startMessage(int number, const char *msgBuf);
// The local keyer's paddle bits (0x02 left, 0x01 right) for the peer's
// keyer, unless "Letter Paddle" keeps paddles local; shown when sent.
void act_paddles(uint8_t bits);
// The local keyer went away: its paddles and the Tune key can no longer be
// let go, so while connected the peer's software paddles and tune key go up
// at once (except at a remote side, whose keyer keys nothing of the peer's).
void act_keyerGone();
