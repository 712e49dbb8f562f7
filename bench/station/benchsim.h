// SPDX-License-Identifier: GPL-3.0-or-later
// zarnsim as a benchmark's keyer: the simulated keyer in a process of its
// own, whose byte log a thread of the benchmark reads as it is written, so
// that the benchmark can wait for what the station wrote to the keyer
// without polling a file.
//
// zarnsim writes its log and its diagnostics to its standard error, which is
// a named pipe in a folder the benchmark gives. The benchmark holds that pipe
// open for reading and writing, so the reader never sees its end: it stops
// when told, after zarnsim has ended, taking what is left in the pipe first.
#pragma once

#include "support/bytes.h"
#include "support/child.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class BenchSim {
public:
    BenchSim() = default;
    ~BenchSim();
    BenchSim(const BenchSim &) = delete;
    BenchSim &operator=(const BenchSim &) = delete;

    // Starts zarnsim with args (beyond its log), its pipe in folder; false
    // with *why.
    bool start(const std::string &folder, const std::vector<std::string> &args, std::string *why);
    // The keyer's line, for a station's port.
    const std::string &device() const { return terminal; }
    // Every byte the station wrote to the keyer so far.
    Bytes received();
    // Waits until done(received()) holds; false when it did not within
    // timeoutMs.
    bool waitReceived(const std::function<bool(const Bytes &)> &done, int timeoutMs);
    // zarnsim's diagnostics so far: a byte it dropped for a full buffer, a
    // command it did not know, and the like.
    std::vector<std::string> notes();
    // Ends zarnsim, then the reader.
    void stop();

private:
    void readLoop();
    bool readWaiting();
    void take(const std::string &line);

    Child proc;
    std::string terminal;
    int logFd = -1;  // the named pipe, held for reading and writing
    int stopFd = -1; // readable once the reader must stop
    std::thread reader;

    std::mutex lock;              // guards everything below
    std::condition_variable grew; // a byte was received
    std::string pending;          // log text read but not yet split into lines
    Bytes rx;
    std::vector<std::string> diagnostics;
};
