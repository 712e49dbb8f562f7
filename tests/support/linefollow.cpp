// SPDX-License-Identifier: GPL-3.0-or-later
// A file followed as it grows.
#include "linefollow.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

LineFollower::~LineFollower() { leave(); }

void LineFollower::leave()
{
    // Setting each descriptor to -1 lets this run again harmlessly, as when follow() fails and the
    // destructor comes later.
    for (int *d : {&fd, &changes}) {
        if (*d >= 0)
            close(*d);
        *d = -1;
    }
    // A half-read line must not be joined to the first line of the next file.
    pending.clear();
    handler = nullptr;
}

bool LineFollower::follow(const std::string &path, LineHandler onLine)
{
    leave();
    changes = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    // Watched before the first read, so no write after it goes unnoticed.
    if (changes < 0 || inotify_add_watch(changes, path.c_str(), IN_MODIFY) < 0 ||
        (fd = open(path.c_str(), O_RDONLY | O_CLOEXEC)) < 0) {
        leave();
        return false;
    }
    handler = std::move(onLine);
    return true;
}

void LineFollower::readNew()
{
    char buf[4096];
    ssize_t n;
    // At the end of the file read() gives 0 and the offset stays, so the next call goes on from
    // there.
    while (fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0)
        pending.append(buf, static_cast<size_t>(n));
    // With "ab\ncd" pending, "ab" is handed over and "cd" waits for its line break.
    size_t start = 0;
    for (size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1)
        if (handler)
            handler(pending.substr(start, nl - start));
    pending.erase(0, start);
}

bool LineFollower::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Events first, then the read: a write after the read wakes the poll.
        char events[4096];
        // The events only wake the poll; left unread, they would make it return at once every
        // time.
        while (changes >= 0 && read(changes, events, sizeof events) > 0) {
        }
        readNew();
        if (done())
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || changes < 0)
            return false;
        pollfd p = {changes, POLLIN, 0};
        // The cast above cuts fractions off, so 2.7 ms left counts as 2 and the poll sleeps up to
        // 3.
        poll(&p, 1, static_cast<int>(left) + 1);
    }
}
