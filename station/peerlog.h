// SPDX-License-Identifier: GPL-3.0-or-later
// Connect log lines that a peer can cause as often as it likes (a flood of
// wrong packets): the first goes to the log at once; the same line again
// within a second is only counted, and the count goes to the log a second
// later, with the next such line or at the next heartbeat tick, as "LINE
// (N times)". The lines logged and the counts add
// up to every time the line was asked for.
//
// Thread context: the main thread.
#pragma once

#include <string>

// Logs line (a connect log text, "\r\n..."), or counts it.
void peerLog(const std::string &line);
// The heartbeat tick: a count held for a second or more goes to the log.
void peerLogTick();
