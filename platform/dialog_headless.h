// SPDX-License-Identifier: GPL-3.0-or-later
// The headless backend of the dialog layer: controls as plain state, operator
// actions as lines on standard input, what the windows would show as lines on
// standard output.
//
// Input, one command a line, addressed to the topmost dialog:
//   click ID | rclick ID [ITEM] | key ID TEXT | set ID TEXT | paste ID |
//   press KEY | select ID N | scroll ID up|down|end | close | dump |
//   clipboard TEXT | sleep MS
// A right click that opens a pop-up menu picks ITEM in it (without ITEM the
// menu is dismissed); "clipboard" puts TEXT on the clipboard, as another
// program's copy would; "paste" pastes the clipboard's text into an edit,
// as typing (dialog.h); "set" makes TEXT an edit's text at once; "press"
// presses a key of the dialog's (F1 to F12, PageUp, PageDown, Ctrl+Up,
// Ctrl+Down: DLG_KEY).
// TEXT takes the escapes \r \n \b \\ \xHH. End of input acts as close. An
// unknown or malformed command, or a line longer than 64 KB, gets one error
// line on standard error and changes nothing. Unattended, the input is a
// fixed set of lines instead (headless_runUnattended).
//
// Output, one line an event, flushed at once:
//   open DLG | end DLG RESULT | text DLG ID TEXT | append DLG ID TEXT |
//   enable DLG ID 0/1 | check DLG ID 0/1 | select DLG ID N |
//   entry DLG ID N TEXT (entry N of a list was added) | tip DLG ID TEXT |
//   caption DLG TEXT | rtt MS | help PATH |
//   msgbox CAPTION: TEXT | menu DLG ITEM TEXT (an item of a pop-up menu) |
//   clipboard TEXT (the program copied it) |
//   ctl DLG ID KIND ENABLED CHECKED TEXT (for dump)
// A text line shows a control's whole text after a change; an append line
// shows just the text a bounded edit (CS_BOUNDED) got at its end. An rtt
// line shows a round trip in milliseconds with two decimals ("rtt 0.42").
//
// Watched descriptors (dlg_watchSocket) join the loop's poll set and are
// served between input lines, also during "sleep" and after the end of
// input; a watch is not polled while its own event is being handled.
//
// The parts: the function table and the controls' state, which writes the
// output lines (dialog_headless.cpp); the input lines (dialog_headless_input);
// what each command does (dialog_headless_protocol); the event loop
// (dialog_headless_loop).
//
// Thread context: main thread; the loop serves mt_call() from other threads.
#pragma once

#include <string>

// Installs the backend and makes the calling thread the main thread.
void headless_install();
// No operator (a station that serves unattended): the lines in commands are
// the whole input, taken once the first dialog runs, as if typed; standard
// input is never read, and running out of lines closes nothing: the dialogs
// run until the program ends them. After headless_install, before the first
// dialog; a later call starts afresh from its own lines.
void headless_runUnattended(const std::string &commands);

// An unattended station keeps a journal instead of the output lines above,
// which are then not written: a message box goes to event as one line
// ("CAPTION: TEXT"), and beforeWait runs each time the loop is about to wait
// (the journal writes the line under way). After headless_install.
void headless_keepJournal(void (*event)(const std::string &line), void (*beforeWait)());

// Escapes text the way output lines show it (and input lines take it).
std::string headless_escape(const std::string &text);
// Undoes headless_escape; false when an escape is malformed.
bool headless_unescape(const std::string &in, std::string *out);
