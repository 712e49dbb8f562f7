// SPDX-License-Identifier: GPL-3.0-or-later
// zarnsim and its byte log for the benchmarks.
#include "benchsim.h"

#include <csignal>

BenchSim::~BenchSim() { stop(); }

// why is filled ahead of each step, so it holds text even after a success and means something only
// when false comes back.
bool BenchSim::start(const std::string &folder, const std::vector<std::string> &args, std::string *why)
{
    const std::string logPath = folder + "/zarnsim.log";
    std::vector<std::string> simArgs = {"--log", "-"};
    simArgs.insert(simArgs.end(), args.begin(), args.end());
    *why = "zarnsim did not start";
    if (!zarnsim_start(&proc, simArgs, logPath, &terminal))
        return false;
    *why = logPath + ": cannot be followed";
    // When this gives false, zarnsim is already running; stop() or the destructor ends it.
    return log.follow(logPath);
}

Bytes BenchSim::received() { return log.bytes("rx"); }

Bytes BenchSim::sent() { return log.bytes("tx"); }

bool BenchSim::waitReceived(const std::function<bool(const Bytes &)> &done, int timeoutMs)
{
    // done gets all bytes received so far at each test, not just the new ones.
    return log.waitFor([&] { return done(log.bytes("rx")); }, timeoutMs);
}

std::vector<std::string> BenchSim::notes() { return log.notes(); }

bool BenchSim::signal(int sig) { return proc.pid > 0 && kill(proc.pid, sig) == 0; }

void BenchSim::stop() { child_stop(&proc); }
