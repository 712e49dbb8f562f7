// SPDX-License-Identifier: GPL-3.0-or-later
// A vantrel-headless station for the benchmarks: a configuration folder of
// its own, a keyer on port 1 (the fake keyer, or one the benchmark started
// itself), and a thread that reads everything the station prints while the
// benchmark works, so that it never waits on a full pipe.
#pragma once

#include "fakekeyer.h"
#include "station/config.h"
#include "support/child.h"
#include "support/configfolder.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct BenchStation {
    ConfigFolder dir;
    FakeKeyer keyer;
    Child child;

    ~BenchStation();
    // Writes the first-start configuration changed by edit, starts the fake
    // keyer and the station; false with *why.
    bool start(const std::function<void(StationConfig &)> &edit, std::string *why);
    // The same with the keyer at device on port 1 in place of the fake one.
    bool startOn(const std::string &device, const std::function<void(StationConfig &)> &edit, std::string *why);
    void send(const std::string &line) { child_write(&child, line + "\n"); }
    // Waits for an exact output line (only while not draining).
    bool expect(const std::string &line, int timeoutMs = 5000) { return child_waitLine(&child, line, timeoutMs); }
    // From now on a thread of its own reads the station's output, and keeps
    // the last line that begins with keep (nothing when keep is empty).
    void startDraining(const std::string &keep = "");
    // That line, or "" when none came.
    std::string lastKept();
    // Ends the station with Exit; its exit status (-1 when it did not end).
    int finish();

private:
    std::atomic<bool> draining{false};
    std::thread drain;
    std::mutex keptLock; // guards kept
    std::string kept;
};

// A station's link: its network bits (mode, role, flags) and the peer, or
// where it listens, at 127.0.0.1:port.
void bench_linkTo(StationConfig &c, int netCfg, int port);

// Gives the station in dir the secure link's key that every benchmark
// station holds, named "bench" (link.keys, mode 0600).
void bench_giveKey(const ConfigFolder &dir);

// The connect log's last line of a server's link start: it listens.
inline const std::string BENCH_LISTENING = "append 1001 4003 \\r\\nActivate Async Mode";
