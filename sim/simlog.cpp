// SPDX-License-Identifier: GPL-3.0-or-later
// The byte log and zarnsim's diagnostics.
#include "simlog.h"

#include "lines.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

static int logFd = -1;      // where byte lines go; -1 without --log
static bool ownLog = false; // logFd is our file (not standard error) and is closed at the end

bool log_open(const std::string &path, std::string *error)
{
    if (path == "-") {
        logFd = STDERR_FILENO;
        return true;
    }
    logFd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (logFd < 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    ownLog = true;
    return true;
}

void log_close()
{
    if (ownLog)
        close(logFd);
    logFd = -1;
    ownLog = false;
}

void log_byte(SimTime when, bool received, uint8_t byte)
{
    if (logFd < 0)
        return;
    char line[64];
    int n = std::snprintf(line, sizeof line, "%lld.%03lld %s %02X\n", static_cast<long long>(when / 1000),
                          static_cast<long long>(when % 1000), received ? "rx" : "tx", byte);
    lines_write(logFd, std::string(line, static_cast<size_t>(n)));
}

void log_note(const std::string &text) { lines_write(STDERR_FILENO, "zarnsim: " + text + "\n"); }
