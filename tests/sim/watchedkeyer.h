// SPDX-License-Identifier: GPL-3.0-or-later
// zarnsim with its byte log and its outputs' timeline followed, for the tests
// that hold what the keyer did against when it did it. Its standard error is
// the byte log (--log -), which so also holds its diagnostics.
#pragma once

#include "simkeyer.h"
#include "support/simoutputs.h"
#include "support/tempdir.h"
#include "support/zarnsim.h"

#include <string>
#include <vector>

// The second model, without its start delay: for the cases that open the
// line and talk at once, as every case but the start delay's own does.
extern const std::vector<std::string> kModelB;

struct WatchedKeyer {
    TempDir dir; // first in, last out: zarnsim's files are in it
    SimKeyer keyer;
    SimLogFollower log;
    SimOutputsFollower outputs;

    // Starts zarnsim with args and follows both files; false (with a failure
    // recorded) when something did not come up.
    bool start(const std::vector<std::string> &args);
    // Sends bytes, and waits until zarnsim has taken them all (the byte log
    // shows them): a control line after it finds them acted on, and rxTime
    // finds them. False when they were not taken within 5 s.
    bool send(const Bytes &bytes);
    // Waits until output has had count changes after its line at start.
    bool waitChanges(const std::string &output, size_t count, int timeoutMs = 5000);
    // The time of the last byte received that was b; -1 when none.
    double rxTime(uint8_t b);
    // The time of the first byte sent that was b; -1 when none.
    double txTime(uint8_t b);
    // Waits until count diagnostics containing text are in the log.
    bool waitNotes(const std::string &text, size_t count = 1, int timeoutMs = 5000);
};

// An output's lines as text: each change after the line at start, with the
// time to the next one in ms: "down 60, up 60, down 180, up". Times on the
// keying clock are exact, so the text is too.
std::string keyPattern(const std::vector<OutputChange> &lines);
