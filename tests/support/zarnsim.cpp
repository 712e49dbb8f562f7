// SPDX-License-Identifier: GPL-3.0-or-later
// zarnsim as a child process, and its byte log followed.
#include "zarnsim.h"

#include "simlog.h"

// Starts the simulator and sorts its log into bytes and their times, kept apart by direction.
// Lines reach take through the callback that follow registers, and the accessors read new lines
// before returning a reference to the stored data.
bool zarnsim_start(Child *c, const std::vector<std::string> &args, const std::string &errPath,
                   std::string *terminal)
{
    std::vector<std::string> argv = {programPath("zarnsim")};
    argv.insert(argv.end(), args.begin(), args.end());
    return child_start(c, argv, {}, errPath) && child_readLine(c, terminal, 5000);
}

SimLogFollower::~SimLogFollower() = default;

bool SimLogFollower::follow(const std::string &path)
{
    rx.clear();
    tx.clear();
    rxTimes.clear();
    txTimes.clear();
    others.clear();
    return file.follow(path, [this](const std::string &line) { take(line); });
}

void SimLogFollower::take(const std::string &line)
{
    std::string direction;
    uint8_t byte;
    double ms;
    // A line that fails to parse is kept whole, and the early return keeps byte and ms from being
    // stored unset. Each parsed line adds to both vectors of its direction, which keeps their
    // indexes matched.
    if (!simlog_parse(line, &direction, &byte, &ms)) {
        others.push_back(line);
        return;
    }
    (direction == "rx" ? rx : tx).push_back(byte);
    (direction == "rx" ? rxTimes : txTimes).push_back(ms);
}

const Bytes &SimLogFollower::bytes(const std::string &direction)
{
    file.readNew();
    // Any direction other than "rx" selects tx, as in take.
    return direction == "rx" ? rx : tx;
}

const std::vector<double> &SimLogFollower::times(const std::string &direction)
{
    file.readNew();
    return direction == "rx" ? rxTimes : txTimes;
}

const std::vector<std::string> &SimLogFollower::notes()
{
    file.readNew();
    return others;
}

bool SimLogFollower::waitFor(const std::function<bool()> &done, int timeoutMs) { return file.waitFor(done, timeoutMs); }
