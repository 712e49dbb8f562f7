// SPDX-License-Identifier: GPL-3.0-or-later
// A program started by a test: its standard input to write lines to, its
// standard output read line by line with a time limit, its exit status.
// Standard error goes to the test's own standard error, or to a file.
//
// Threads: one thread may write to a child (child_write, child_closeInput)
// while one other thread reads it (child_readLine, child_waitLine), as the
// two use different fields. child_wait and child_stop both write and read:
// while one runs, no other thread may use the child.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct Child {
    pid_t pid = -1;
    int in = -1;          // the child's standard input
    int out = -1;         // the child's standard output
    std::string pending;  // output read but not yet split into lines
    std::vector<std::string> lines; // every line read so far
};

// The child's standard input.
enum ChildInput {
    CHILD_INPUT_PIPE,   // a pipe the test writes to (child_write)
    CHILD_INPUT_CLOSED, // none: descriptor 0 is closed in the child
};

// Starts argv[0] with argv, the environment plus extraEnv ("NAME=value"; a
// later entry takes the place of an earlier one of the same name). Standard
// error goes to errPath when one is given.
bool child_start(Child *c, const std::vector<std::string> &argv, const std::vector<std::string> &extraEnv = {},
                 const std::string &errPath = "", ChildInput input = CHILD_INPUT_PIPE);
// Writes text to the child's standard input.
void child_write(Child *c, const std::string &text);
// Closes the child's standard input (end of input).
void child_closeInput(Child *c);
// The next output line, or false when none came within timeoutMs.
bool child_readLine(Child *c, std::string *line, int timeoutMs);
// Reads lines until one equals wanted (or, with prefix, starts with it);
// false when none came within timeoutMs.
bool child_waitLine(Child *c, const std::string &wanted, int timeoutMs, bool prefix = false);
// Waits for the child to end, reading its output meanwhile; -1 when it did
// not end in timeoutMs (it is then killed). The result is the exit status, or
// 128 + the signal.
int child_wait(Child *c, int timeoutMs);
// Ends the child with SIGTERM (SIGKILL after a second) and reaps it.
void child_stop(Child *c);

// Path of one of the project's programs in the build tree.
std::string programPath(const std::string &name);
