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
#include <string>

// Typing, the message buttons, Tune and the keyer's pushbuttons act only
// while the link is down or the station is the control point.
bool act_gateOpen();
// Keys one byte of typed text or of a message: to the peer while connected,
// and to the local keyer's backlog (also while connected); it counts as
// keyed for a Backspace (keyedtext.h). It waits for no other thread; the
// caller shows what it returns in the send box: the text of the unit the
// byte completed (a character, or a buffered command as its token), or ""
// while the unit waits for its arguments.
std::string act_keyByte(uint8_t ch);
// A character typed into the send box: through the gate, upper-cased; a
// backspace takes back the last unit keyed (act_backspace); a character is
// keyed and shown unless flow is stopped, and ends a running message;
// anything else (Enter, control characters) is dropped: it would reach the
// keyer as a command.
void act_typed(uint8_t ch);
// Takes back the newest unit this station keyed, unless it must not be
// taken back (keyedtext.h): at the peer while connected, else here, from
// the keyer backlog first, then from the keyer; the send box loses what it
// showed of it.
void act_backspace();
// A new speed: to the peer while connected, and to the local keyer.
void act_speed(uint8_t wpm);
// Clear: a message run stopped, Tune and Pause read off, the local keyer
// released (release.h: the keyer backlog dropped, the keyer's buffer and
// ring emptied), and while connected the peer's keyer too (its clear, pause
// off and tune off); then act_ownStreamEnded.
void act_clear();
// This station's own stream of text is over for now (a Clear; the link's
// end, which stopped its run): nothing of it can be taken back, a command
// half put together is forgotten, and the message parser starts afresh.
void act_ownStreamEnded();
// The Tune button, through the gate: the key goes to the peer while
// connected, else to the local keyer; Tune turns on or off, and its button
// says so, when it went (not when no keyer took it).
void act_toggleTune();
// Tune and Pause let go on the local keyer, and their buttons read so: when
// a keyer closes, and when a control point's link ends (its buttons drove
// the peer's keyer, and now drive its own).
void act_releaseTuneAndPause();
// Tune and Pause read off, in the station and on their buttons, with no word
// to the keyer: a while after an Open, whose first pass switched both off at
// the keyer (a peer's tune since then stays).
void act_tuneAndPauseReadOff();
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
