// SPDX-License-Identifier: GPL-3.0-or-later
// zarnsim's outputs' timeline (--outputs FILE) followed as zarnsim writes it,
// and the questions tests ask of it. Each line is one change of the key, PTT
// or tune output, at its time on the keying clock ("12.345 key 1"); the
// file begins with each output's state at start, at time 0.
//
// Times are milliseconds on zarnsim's clock, the clock of its byte log
// (SimLogFollower::times), so the two can be compared.
//
// Threads: a SimOutputsFollower belongs to one thread.
#pragma once

#include "support/linefollow.h"

#include <functional>
#include <string>
#include <vector>

struct OutputChange {
    double ms;          // when, on zarnsim's clock
    std::string output; // "key", "ptt" or "tune"
    int value;          // 1 on (key down), 0 off
};

// One line of the timeline; false for anything else.
bool simoutputs_parse(const std::string &line, OutputChange *change);

class SimOutputsFollower {
public:
    // Follows the timeline at path from its start, leaving any followed
    // before; false when it cannot be opened or watched.
    bool follow(const std::string &path);
    // Every line so far, in order, the first lines at time 0 included.
    const std::vector<OutputChange> &transitions();
    // The lines of one output so far, in order.
    std::vector<OutputChange> of(const std::string &output);
    // Waits until done() holds, asking again whenever the timeline has grown;
    // false when it did not within timeoutMs.
    bool waitFor(const std::function<bool()> &done, int timeoutMs);

    // The value of output at ms: that of its last line at or before ms; -1
    // when it has none by then.
    int valueAt(const std::string &output, double ms);
    // Whether output went to 1 at some time from fromMs to toMs, both included.
    bool roseWithin(const std::string &output, double fromMs, double toMs);
    // Whether output went to 1 at ms or later.
    bool roseAfter(const std::string &output, double ms);
    // The time of output's last line (0 when it has not changed since the
    // start); -1 when it has no line.
    double lastChange(const std::string &output);

private:
    LineFollower file;
    std::vector<OutputChange> changes;
};
