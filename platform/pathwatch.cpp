// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting for a path to lead to a file again.
#include "pathwatch.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Links followed before the chain counts as a loop.
constexpr int MOST_LINKS = 16;
// What in a watched folder can make the path lead somewhere else: an entry
// made, renamed, removed, or its owner or mode changed (a device node gets
// its group a moment after it is made); the folder itself going away.
constexpr uint32_t CHANGES = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ATTRIB | IN_DELETE_SELF |
                             IN_MOVE_SELF;

bool leadsToFile(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The folder that holds p, or the nearest one above it that exists.
fs::path nearestFolder(const fs::path &p)
{
    std::error_code ec;
    fs::path folder = p.parent_path();
    while (!folder.empty() && folder != folder.root_path() && !fs::is_directory(folder, ec))
        folder = folder.parent_path();
    return folder.empty() ? fs::path("/") : folder;
}

// The folders to watch: the path's, and each link target's on the way.
std::vector<fs::path> foldersOnTheWay(const std::string &path)
{
    std::vector<fs::path> folders;
    std::error_code ec;
    fs::path at = fs::absolute(path, ec);
    for (int hop = 0; hop < MOST_LINKS && !ec; ++hop) {
        folders.push_back(nearestFolder(at));
        if (!fs::is_symlink(at, ec))
            break;
        const fs::path target = fs::read_symlink(at, ec);
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    return folders;
}

// A fresh inotify descriptor watching the paths' folders, or -1.
int watchFolders(const std::vector<std::string> &paths)
{
    const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0)
        return -1;
    for (const std::string &path : paths)
        for (const fs::path &folder : foldersOnTheWay(path))
            if (inotify_add_watch(fd, folder.c_str(), CHANGES) < 0 && errno != ENOENT && errno != EACCES) {
                close(fd);
                return -1;
            }
    return fd;
}

bool oneLeadsToAFile(const std::vector<std::string> &paths)
{
    return std::any_of(paths.begin(), paths.end(), leadsToFile);
}

// Milliseconds left until deadline, for poll(); -1 for none.
int msLeft(bool limited, Clock::time_point deadline)
{
    if (!limited)
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
}

} // namespace

PathWait pathwatch_wait(const std::vector<std::string> &paths, int stopFd, int timeoutMs)
{
    const bool limited = timeoutMs >= 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);
    for (;;) {
        // Watched first, looked at second: a file that comes in between is
        // seen by the look, and one that comes after by the watch.
        const int watch = watchFolders(paths);
        if (watch < 0)
            return PATH_FAILED;
        if (oneLeadsToAFile(paths)) {
            close(watch);
            return PATH_THERE;
        }
        pollfd p[2] = {{watch, POLLIN, 0}, {stopFd, POLLIN, 0}};
        const int n = poll(p, 2, msLeft(limited, deadline));
        const int err = errno;
        close(watch);
        if (n < 0 && err != EINTR) {
            errno = err;
            return PATH_FAILED;
        }
        if (p[1].revents)
            return PATH_STOPPED;
        if (n == 0)
            return PATH_TIMED_OUT;
    }
}

bool pathwatch_pause(int stopFd, int ms)
{
    pollfd p{stopFd, POLLIN, 0};
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const int n = poll(&p, 1, msLeft(true, deadline));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}
