// SPDX-License-Identifier: GPL-3.0-or-later
// The station's journal: what an unattended station (vantrel-headless
// --serve) tells the journal of its service manager. Plain lines, one event
// a line, with no control ids and no escapes: the connect log line by line,
// the peer's address and port at each accept, refusal and close, and each
// change of the keyers' and the link's state ("Local keyer: ...").
//
// It is off until journal_start(), and the windows and the line protocol
// show the same events as ever whether it is on or not.
//
// The connect log comes as texts that start a new line with "\r\n" or
// continue the current one; a line is written once the next one starts, or
// at journal_flush(), which the event loop calls before it waits, so no line
// waits in the journal while the station is idle.
//
// Thread context: journal_log, journal_state and journal_event from any
// thread: each is carried out on the main thread (mt_call) while its caller
// waits, so lines never interleave; journal_start and journal_flush on the
// main thread.
#pragma once

#include <string>

// Turns the journal on; its lines go to standard output.
void journal_start();
// A connect log text, as the send box gets it.
void journal_log(const std::string &text);
// A state changed: what ("Local keyer", "Remote keyer", "Network") and its
// new text. A state shown again unchanged is not repeated.
void journal_state(const char *what, const std::string &text);
// One whole event line of the journal's own ("Client ... connected").
void journal_event(const std::string &line);
// Writes the line under way, if any.
void journal_flush();
