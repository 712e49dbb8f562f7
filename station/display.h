// SPDX-License-Identifier: GPL-3.0-or-later
// What the station shows in its main window, named for what it means. The
// one place in the station that knows which control shows what: the keyer
// event handler, the link and its dispatcher, and the bring-up write the
// window only through these.
//
// Thread context: any thread; the dialog layer carries each write out on the
// main thread while the caller waits.
#pragma once

#include <cstdint>
#include <string>

void show_localKeyer(const std::string &text);  // local keyer status
void show_remoteKeyer(const std::string &text); // remote keyer status
void show_network(const std::string &text);     // network status
// The keyer's status marks: busy, wait, break-in and tune.
void show_busy(bool on);
void show_wait(bool on);
void show_breakIn(bool on);
void show_tune(bool on);
// The captions of Tune ("Off" while on) and Pause ("Go" while on).
void show_tuneButton(bool on);
void show_pauseButton(bool on);
void show_heartbeat(bool mark);                  // "+" or blank
void show_paddles(const std::string &text);      // "L", "R", "LR" or blanks
void show_echo(uint8_t ch);                      // one echoed character at the echo line's caret
void show_speed(unsigned wpm);                   // the speed box
void show_roundTrip(double ms);                  // the heartbeat's round trip, beside the network status
void show_secureLink(const std::string &key);    // the secure link's key name; empty: not secure
// Caption of message button number (1 to 4) while its keyer pushbutton is
// held ("X"), or its own again.
void show_pushbutton(int number, bool held);
