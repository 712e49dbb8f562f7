// SPDX-License-Identifier: GPL-3.0-or-later
// The pseudo-terminal that stands in for the keyer's serial line, and the
// symbolic link that names it.
//
// zarnsim owns the master side and also keeps one descriptor of the slave
// side open for its whole life: the program under test may then close the
// port and open it again without the master seeing EIO or a hang-up. The
// slave side is raw (1200 baud, 8N1, no echo, no translation) from the start.
// On request it also watches the slave's path for the program's opens, as a
// board sees the line's DTR rise.
//
// Errors: functions that can fail return false and put one line in *error.
#pragma once

#include <string>

struct SimPty {
    int master = -1;  // non-blocking; zarnsim reads the program's bytes here and writes its own
    int slave = -1;   // held open so that the line outlives the program's close
    std::string path; // the slave's device path, what the program opens
    int opens = -1;   // inotify descriptor told of every open of the slave, -1 when not watched
};

bool pty_open(SimPty *pty, std::string *error);
void pty_close(SimPty *pty);

// Starts watching the slave's path for opens (non-blocking, in pty->opens).
// zarnsim's own descriptor of the slave, opened before, does not count.
bool pty_watchOpens(SimPty *pty, std::string *error);
// The opens of the slave seen since the last call, without waiting; 0 when
// it is not watched.
int pty_takeOpens(const SimPty &pty);

// What the program has set on the line, for the "status" control line.
struct PtyLine {
    long baud; // the output speed in bits per second, 0 when unknown
    bool raw;  // 8 bits, no echo, no canonical mode, no translation either way
};
PtyLine pty_lineSettings(const SimPty &pty);

// Drops the line's exclusive-use mark (TIOCEXCL) that a program may have
// set: because zarnsim holds the slave open, the mark would otherwise outlive
// that program and refuse its next open to anybody but root.
void pty_releaseExclusive(const SimPty &pty);

// Places a symbolic link at linkPath pointing to target, replacing an
// existing symbolic link (never any other kind of file).
bool pty_placeLink(const std::string &linkPath, const std::string &target, std::string *error);
// Removes the link again if it still points to target.
void pty_removeLink(const std::string &linkPath, const std::string &target);
