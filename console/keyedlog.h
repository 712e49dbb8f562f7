// SPDX-License-Identifier: GPL-3.0-or-later
// The keyed log, for the operator's records: what this station keyed (typed
// text and message runs, as the send box shows them) and its connect log,
// each line with its time in UTC, appended to keyed.log in the configuration
// folder:
//
//   2025-03-01 14:02:11Z sent: CQ CQ DE TEST
//   2025-03-01 14:02:30Z log: Connected to server.
//
// Off by default; one switch (the window's menu) turns it on or off, and
// the console remembers it (consoleconf.h). A sent line holds the text keyed
// without a pause: it ends when nothing more was keyed for a heartbeat tick,
// when the connect log speaks, on Clear, or after LINE_MOST characters. Its
// time is that of its first character. What Backspace takes back leaves the
// line while it is open; taken back later, it is noted ("took back: 2
// characters"). A connect log line ends where the next one begins.
//
// Thread context: the main thread (the main window's view calls it there).
#pragma once

#include <string>

// Keeps the log or stops it; a line under way is written first.
void keyedlog_setOn(bool on);
bool keyedlog_isOn();
// The log's file.
std::string keyedlog_path();

// Keyed text as the send box shows it.
void keyedlog_sent(const std::string &text);
// count characters of keyed text taken back.
void keyedlog_unsent(int count);
// Connect log text as the send box shows it ("\r\n" starts a new line).
void keyedlog_logText(const std::string &text);
// A heartbeat tick: a line that nothing was added to since the last tick
// is written.
void keyedlog_tick();
// Writes the lines under way (Clear, the end of the window).
void keyedlog_flush();
