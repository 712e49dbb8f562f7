// SPDX-License-Identifier: GPL-3.0-or-later
// A text file that another process writes line by line, such as zarnsim's
// byte log, read on from where the last look stopped; a wait sleeps on the
// file (inotify) until the writer has written to it.
//
// Threads: a LineFollower belongs to one thread.
#pragma once

#include <functional>
#include <string>

class LineFollower {
public:
    using LineHandler = std::function<void(const std::string &line)>;

    LineFollower() = default;
    ~LineFollower();
    LineFollower(const LineFollower &) = delete;
    LineFollower &operator=(const LineFollower &) = delete;

    // Follows the file at path from its start, leaving any file followed
    // before; each whole line (without its line break) goes to onLine as it
    // is read. False when the file cannot be opened or watched.
    bool follow(const std::string &path, LineHandler onLine);
    // Stops following.
    void leave();
    // Reads what has been written since the last look, without waiting.
    void readNew();
    // Waits until done() holds, reading on whenever the file has grown;
    // false when it did not within timeoutMs.
    bool waitFor(const std::function<bool()> &done, int timeoutMs);

private:
    int fd = -1;         // the file, read on from where the last look stopped
    int changes = -1;    // an inotify descriptor watching it for writes
    std::string pending; // text read but not yet a whole line
    LineHandler handler;
};
