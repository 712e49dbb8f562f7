// SPDX-License-Identifier: GPL-3.0-or-later
// zarnsim as a benchmark's keyer: the simulated keyer in a process of its
// own, whose byte log the benchmark follows as it is written, so that it can
// wait for what the station wrote to the keyer without polling a file.
//
// zarnsim writes its log and its diagnostics to its standard error, which is
// a file in a folder the benchmark gives.
//
// Threads: one thread uses a BenchSim.
#pragma once

#include "support/bytes.h"
#include "support/child.h"
#include "support/zarnsim.h"

#include <functional>
#include <string>
#include <vector>

class BenchSim {
public:
    BenchSim() = default;
    ~BenchSim();
    BenchSim(const BenchSim &) = delete;
    BenchSim &operator=(const BenchSim &) = delete;

    // Starts zarnsim with args (beyond its log), its log in folder; false
    // with *why.
    bool start(const std::string &folder, const std::vector<std::string> &args, std::string *why);
    // The keyer's line, for a station's port.
    const std::string &device() const { return terminal; }
    // Every byte the station wrote to the keyer so far, and the keyer to the
    // station.
    Bytes received();
    Bytes sent();
    // Waits until done(received()) holds; false when it did not within
    // timeoutMs.
    bool waitReceived(const std::function<bool(const Bytes &)> &done, int timeoutMs);
    // zarnsim's diagnostics so far: a byte it dropped for a full buffer, a
    // command it did not know, and the like.
    std::vector<std::string> notes();
    // One control line on zarnsim's standard input (its paddles, its pot).
    void control(const std::string &line) { child_write(&proc, line + "\n"); }
    // Sends zarnsim signal sig (SIGSTOP: a keyer that hangs; SIGCONT: it goes
    // on); false when none runs.
    bool signal(int sig);
    // Ends zarnsim.
    void stop();

private:
    Child proc;
    std::string terminal;
    SimLogFollower log; // zarnsim's standard error: its byte log and its diagnostics
};
