// SPDX-License-Identifier: GPL-3.0-or-later
// Recording fakes of the station's ports (station/ports.h), for tests of
// the station in-process, with no keyer, no socket and no window: every
// keyer request, every packet to the peer and every show becomes one line
// of one transcript, in the order they came:
//
//   keyer wpm 19           a request and its arguments (hexadecimal bytes)
//   keyer queue 1C 19      a unit of text for the send ring
//   peer 22 41             a packet: its command and p1 (PKT_SETTINGS: and its data)
//   show echo A            a show, by the view's member name
//   msgbox Error: Bad Buf Msg Cmd
//
// The fake keyer is open (its xoff is 0) and takes every request; its
// status is 0.
//
// Thread context: the transcript takes lines from any thread.
#pragma once

#include <string>
#include <vector>

// Installs the fakes as the station's ports (the clock stays the real one).
void fakeports_install();
// The lines so far, which are then forgotten.
std::vector<std::string> fakeports_take();
// The same, each line with a line break after it.
std::string fakeports_text();
