// SPDX-License-Identifier: GPL-3.0-or-later
// zarnsim as a child process, and its byte log followed.
#include "zarnsim.h"

#include "simlog.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

// Starts the simulator as a child and turns its growing log into received bytes, sent bytes and
// other lines. follow() opens the log together with an inotify watch on it. bytes(), notes() and
// waitFor() first call readNew(), which reads what was added and sorts the whole lines through
// simlog_parse(). The lists keep growing until leave() clears them, on the next follow() or at
// destruction.
bool zarnsim_start(Child *c, const std::vector<std::string> &args, const std::string &errPath,
                   std::string *terminal)
{
    std::vector<std::string> argv = {programPath("zarnsim")};
    argv.insert(argv.end(), args.begin(), args.end());
    return child_start(c, argv, {}, errPath) && child_readLine(c, terminal, 5000);
}

SimLogFollower::~SimLogFollower() { leave(); }

void SimLogFollower::leave()
{
    for (int *d : {&fd, &changes}) {
        if (*d >= 0)
            close(*d);
        *d = -1;
    }
    pending.clear();
    rx.clear();
    tx.clear();
    others.clear();
}

bool SimLogFollower::follow(const std::string &path)
{
    leave();
    changes = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    // Watched before the first read, so no write after it goes unnoticed.
    if (changes < 0 || inotify_add_watch(changes, path.c_str(), IN_MODIFY) < 0 ||
        (fd = open(path.c_str(), O_RDONLY | O_CLOEXEC)) < 0) {
        leave();
        return false;
    }
    return true;
}

void SimLogFollower::readNew()
{
    char buf[4096];
    ssize_t n;
    // At the end of the file read() gives 0 but the offset stays, so the next call picks up what
    // was appended since.
    while (fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0)
        pending.append(buf, static_cast<size_t>(n));
    size_t start = 0;
    for (size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string direction;
        uint8_t byte;
        const std::string line = pending.substr(start, nl - start);
        if (simlog_parse(line, &direction, &byte))
            (direction == "rx" ? rx : tx).push_back(byte);
        else
            others.push_back(line);
    }
    // An unfinished last line stays: "0.743 rx 1" waits here until its remaining characters and
    // line feed arrive.
    pending.erase(0, start);
}

const Bytes &SimLogFollower::bytes(const std::string &direction)
{
    readNew();
    return direction == "rx" ? rx : tx;
}

const std::vector<std::string> &SimLogFollower::notes()
{
    readNew();
    return others;
}

bool SimLogFollower::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Events first, then the read: a write after the read wakes the poll.
        char events[4096];
        // Without emptying the queue, old events would make every poll below return at once. The
        // descriptor is non-blocking, so the loop ends when none are left.
        while (changes >= 0 && read(changes, events, sizeof events) > 0) {
        }
        readNew();
        if (done())
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || changes < 0)
            return false;
        pollfd p = {changes, POLLIN, 0};
        // left is cut to whole milliseconds; adding 1 makes 3.7 ms wait 4, not 3, so the poll does
        // not time out before the deadline.
        poll(&p, 1, static_cast<int>(left) + 1);
    }
}
