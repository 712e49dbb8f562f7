// SPDX-License-Identifier: GPL-3.0-or-later
// The view port: what the station shows, named for what it means. A front
// end (console/view.cpp) gives a StationView, installed with the station's
// ports (ports.h), that carries each call out on its window; the station
// calls the show_* functions, which go to the installed view (and the three
// states and the connect log to the journal; the network status and
// Open/Close to the service manager's reports, station/svcreport.h), and
// the routing table shows
// through the view_* functions on the view of its ports. The station knows
// no window, control or dialog: with no view installed, nothing shows.
//
// Thread context: any thread. The installed view must take each call from
// any thread (the console's dialog layer carries each write out on the main
// thread while the caller waits).
#pragma once

#include "link/paddlepacket.h"

#include <cstdint>
#include <string>

// The keyer's status marks.
enum ViewMark { MARK_BUSY, MARK_WAIT, MARK_BREAKIN, MARK_TUNE };

// How a message box looks: plain, or with the exclamation icon.
enum ViewBox { BOX_PLAIN, BOX_WARNING };

struct StationView {
    void (*localKeyer)(const std::string &text);
    void (*remoteKeyer)(const std::string &text);
    void (*network)(const std::string &text);
    void (*mark)(ViewMark mark, bool on);
    void (*tuneButton)(bool on);
    void (*pauseButton)(bool on);
    void (*openButton)(bool open);
    void (*heartbeat)(bool mark);
    void (*paddles)(const std::string &text);
    void (*secureLink)(const std::string &key);
    void (*echo)(const std::string &text);
    void (*speed)(unsigned wpm);
    void (*roundTrip)(double ms);
    void (*pushbutton)(int number, bool held);
    void (*logText)(const std::string &text);
    void (*sent)(const std::string &text);
    void (*unsent)(int count);
    void (*messageBox)(const std::string &text, const std::string &title, ViewBox look);
    void (*tick)(); // the station's 2 s tick, for the view's own slow work
    // The playout of the peer's timed paddle changes: its delay and the
    // spread it measured, in milliseconds, and the changes played late.
    void (*playout)(double delayMs, double spreadMs, unsigned late);
    void (*speedLocked)(bool locked);   // the speed box takes no speed while the pot sets it
    void (*speedAtMost)(unsigned wpm);  // a speed shown above wpm is cut to it
};

// What the routing table shows, on a given view (nullptr: nothing): the
// status marks from a keyer's status bits (ZARN_ST_*), in the order busy,
// break-in, tune, wait; one echoed character; the speed; the paddles from
// their bits (0x02 left, 0x01 right) as "L", "R", "LR" or blanks.
void view_statusMarks(const StationView *view, uint8_t bits);
void view_echo(const StationView *view, uint8_t ch);
void view_speed(const StationView *view, unsigned wpm);
void view_paddles(const StationView *view, uint8_t bits);
// The playout's figures (this station's, or the peer's), beside the round
// trip.
void view_playout(const StationView *view, const PlayoutFigures &f);

void show_localKeyer(const std::string &text);  // local keyer status
void show_remoteKeyer(const std::string &text); // remote keyer status
void show_network(const std::string &text);     // network status
// The keyer's status marks (busy, wait, break-in and tune) from a keyer's
// status bits (ZARN_ST_*), in that order: busy, break-in, tune, wait.
void show_statusMarks(uint8_t bits);
// Every status mark blank, in the order busy, wait, break-in, tune.
void show_marksCleared();
// The captions of Tune ("Off" while on) and Pause ("Go" while on).
void show_tuneButton(bool on);
void show_pauseButton(bool on);
// The caption of Open/Close: "Close" while the station is open. Every Open
// ends with it, telling whether it succeeded.
void show_openButton(bool open);
void show_heartbeat(bool mark);                  // "+" or blank
void show_echo(uint8_t ch);                      // one echoed character at the echo line's caret
void show_speed(unsigned wpm);                   // the speed box
void show_speedLocked(bool locked);              // the speed box locked while the pot sets the speed
void show_speedAtMost(unsigned wpm);             // the speed box shows no more than wpm
void show_roundTrip(double ms);                  // the heartbeat's round trip, beside the network status
void show_secureLink(const std::string &key);    // the secure link's key name; empty: not secure
// Caption of message button number (1 to 4) while its keyer pushbutton is
// held ("X"), or its own again.
void show_pushbutton(int number, bool held);
// The connect log: text appended to the send box; a text that begins with
// "\r\n" starts a new line, any other continues the current one. It goes to
// the journal too.
void show_logLine(const std::string &text);
// Keyed text, appended at the end of the send box: the shown text of the
// units keyed (a character, a buffered command as its token, see
// keyer/zarnunit.h). An empty text shows nothing.
void show_sent(const std::string &text);
// The last count characters of the send box taken back, as far as it has
// them.
void show_unsent(int count);
// A message box with an "Error"-like title; the caller waits for the
// operator's answer.
// The station's 2 s tick reaches the view.
void show_tick();
void show_messageBox(const std::string &text, const std::string &title, ViewBox look);

// The text that shows one byte: empty for the zero byte, which shows nothing.
std::string charText(uint8_t ch);
