// SPDX-License-Identifier: GPL-3.0-or-later
// zarnsim for the tests and benchmarks: started as a child process, and its
// byte log (--log FILE) followed as zarnsim writes it.
//
// Threads: a SimLogFollower belongs to one thread.
#pragma once

#include "support/bytes.h"
#include "support/child.h"
#include "support/linefollow.h"

#include <functional>
#include <string>
#include <vector>

// Starts zarnsim with args, standard error to errPath when given, and reads
// the first line it prints, its pseudo-terminal's path, into *terminal.
// False when it did not start or printed no line within 5 s.
bool zarnsim_start(Child *c, const std::vector<std::string> &args, const std::string &errPath,
                   std::string *terminal);

// The bytes of a byte log, read on from where the last look stopped; a wait
// sleeps on the file (inotify) until zarnsim writes to it.
class SimLogFollower {
public:
    SimLogFollower() = default;
    ~SimLogFollower();
    SimLogFollower(const SimLogFollower &) = delete;
    SimLogFollower &operator=(const SimLogFollower &) = delete;

    // Follows the log at path from its start, leaving any log followed
    // before; false when it cannot be opened or watched.
    bool follow(const std::string &path);
    // Every byte logged in direction ("rx": the program sent it to the keyer;
    // "tx": the keyer sent it) so far.
    const Bytes &bytes(const std::string &direction);
    // When each of them was logged, in milliseconds on zarnsim's clock:
    // times(d)[i] is the time of bytes(d)[i].
    const std::vector<double> &times(const std::string &direction);
    // The lines that are not bytes: zarnsim's diagnostics, when its standard
    // error is the log (--log -).
    const std::vector<std::string> &notes();
    // Waits until done() holds, asking again whenever the log has grown;
    // false when it did not within timeoutMs.
    bool waitFor(const std::function<bool()> &done, int timeoutMs);

private:
    void take(const std::string &line);

    LineFollower file;
    Bytes rx, tx;
    std::vector<double> rxTimes, txTimes;
    std::vector<std::string> others; // lines that are not bytes
};
