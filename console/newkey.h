// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-headless --new-key NAME: a new random key for the secure link,
// added to link.keys in the configuration folder (made with mode 0600 when
// it is not there) and printed once on standard output as "NAME HEXKEY", the
// line that the other station's link.keys takes.
//
// Thread context: the main thread, at start-up, instead of the station.
#pragma once

#include "options.h"

// 0, or 1 after one line on standard error that says why not.
int newkey_run(const ProgramOptions &opts);
