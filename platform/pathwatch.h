// SPDX-License-Identifier: GPL-3.0-or-later
// pathwatch: waiting, without polling, for a path to lead to a file again:
// a device node that its driver creates when the device is plugged in, seen
// through the links that name it (a link in the configuration folder, a
// by-id link, the node in /dev).
//
// The wait watches, with inotify, the folder of the path and of every link
// on the way from it to the file it leads to (the nearest folder that exists
// where one is missing), and looks again at each change there; it sleeps in
// poll() meanwhile.
//
// Names: pathwatch_*. Thread context: any thread; one wait per call, with
// nothing shared between calls.
#pragma once

#include <string>
#include <vector>

enum PathWait {
    PATH_THERE,     // the path leads to a file
    PATH_STOPPED,   // the stop descriptor became readable
    PATH_TIMED_OUT, // the time ran out first
    PATH_FAILED,    // the system gave no watch (errno set)
};

// Waits until one of paths, with every symbolic link on the way followed,
// names an existing file, stopFd (any descriptor; -1: none) becomes
// readable, or timeoutMs passes (negative: no limit). A path that leads to a
// file already is PATH_THERE at once. The stop descriptor is not read.
PathWait pathwatch_wait(const std::vector<std::string> &paths, int stopFd, int timeoutMs);

// Sleeps until stopFd becomes readable (true) or ms pass (false).
bool pathwatch_pause(int stopFd, int ms);
