// SPDX-License-Identifier: GPL-3.0-or-later
// The operator's actions, wherever they come from (the main window, its
// input controls, a message run, the keyer's pushbuttons and paddles), and
// the one place that decides where each goes: to the peer over the link, to
// the local keyer, or to both, by the link's state and the station's role.
//
// Thread context: the main thread, except act_sendByte (also a message
// sender), act_startMessage and act_paddles (also the keyer's receive
// thread). The role is read once per action, from one atomic snapshot.
#pragma once

#include <cstdint>

// Typing, the message buttons, Tune and the keyer's pushbuttons act only
// while the link is down or the station is the control point.
bool act_gateOpen();
// One byte of typed text or of a message: to the peer while connected, and
// to the local keyer (also while connected).
void act_sendByte(uint8_t ch);
// Takes back the last character: at the peer while connected, else at the
// local keyer.
void act_backspace();
// A new speed: to the peer while connected, and to the local keyer.
void act_speed(uint8_t wpm);
// Clear: the keyer's buffer emptied (the peer's too while connected), pause
// and tune off where the keyer is driven from here.
void act_clear();
void act_tune(uint8_t on);
// Pause: to the peer while connected (a remote side only shows it), else to
// the local keyer.
void act_pause(uint8_t on);
// Starts stored message number (1 to 6) from msgBuf, through the gate.
void act_startMessage(int number, const char *msgBuf);
// The local keyer's paddle state (0 none, 1 right or both, 2 left) for the
// peer's keyer, unless "Letter Paddle" keeps paddles local. True when sent.
bool act_paddles(uint8_t state);
