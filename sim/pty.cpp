// SPDX-License-Identifier: GPL-3.0-or-later
// The pseudo-terminal and its symbolic link.
#include "pty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

// Creates a pseudo-terminal pair, watches who opens its slave side and keeps a symbolic link to
// it. pty_open comes first, since it fills in the path and descriptors the other calls use. The
// watch is added after pty_open has opened the slave itself, so that open is not counted. Failures
// are reported as false with a text built from errno.
static std::string errnoText(const std::string &what) { return what + ": " + std::strerror(errno); }

// Raw 1200 baud 8N1 on the slave, what a keyer's line is; a program that
// forgets raw mode then still shows its fault in the bytes, not ours.
static bool makeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    // This also sets eight data bits and no parity, so only the modem-line and receiver flags and
    // the speed remain to be set.
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&t, B1200);
    cfsetospeed(&t, B1200);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

bool pty_open(SimPty *pty, std::string *error)
{
    pty->master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (pty->master < 0) {
        *error = errnoText("posix_openpt");
        return false;
    }
    const char *name = nullptr;
    if (grantpt(pty->master) != 0 || unlockpt(pty->master) != 0 || (name = ptsname(pty->master)) == nullptr) {
        *error = errnoText("pseudo-terminal set-up");
        // The message is built before closing, because close may change errno.
        pty_close(pty);
        return false;
    }
    // Copied at once, since ptsname may reuse its buffer on a later call.
    pty->path = name;
    // Keeping a slave descriptor open means the master does not see a hang-up each time a program
    // closes the terminal, and the line settings stay readable.
    pty->slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty->slave < 0 || !makeRaw(pty->slave)) {
        *error = errnoText("slave " + pty->path);
        pty_close(pty);
        return false;
    }
    return true;
}

void pty_close(SimPty *pty)
{
    // Each descriptor becomes -1 once closed, so a set-up that failed halfway and a second call
    // are both handled.
    for (int *fd : {&pty->opens, &pty->slave, &pty->master}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

bool pty_watchOpens(SimPty *pty, std::string *error)
{
    pty->opens = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (pty->opens < 0 || inotify_add_watch(pty->opens, pty->path.c_str(), IN_OPEN) < 0) {
        *error = errnoText("watching " + pty->path);
        return false;
    }
    return true;
}

int pty_takeOpens(const SimPty &pty)
{
    if (pty.opens < 0)
        return 0;
    // The events are read in place through a cast, so the buffer needs their alignment.
    alignas(inotify_event) char buf[4096];
    int opens = 0;
    // The descriptor does not block: read fails once the queue is empty, which ends the loop.
    for (ssize_t n; (n = read(pty.opens, buf, sizeof buf)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buf + at);
            opens += (event->mask & IN_OPEN) ? 1 : 0;
            // Events vary in length; len counts the name bytes behind the fixed part.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return opens;
}

// Bits per second of a termios speed code.
static long baudOf(speed_t code)
{
    static const struct {
        speed_t code;
        long baud;
    } kSpeeds[] = {{B300, 300},     {B600, 600},     {B1200, 1200},   {B2400, 2400},     {B4800, 4800},
                   {B9600, 9600},   {B19200, 19200}, {B38400, 38400}, {B57600, 57600},   {B115200, 115200}};
    for (const auto &s : kSpeeds)
        if (s.code == code)
            return s.baud;
    // A speed outside the table gives 0, the same as unreadable settings.
    return 0;
}

PtyLine pty_lineSettings(const SimPty &pty)
{
    termios t{};
    // Settings belong to the terminal, not to a descriptor, so our own slave shows what another
    // program has set.
    if (tcgetattr(pty.slave, &t) != 0)
        return {0, false};
    const bool raw = (t.c_cflag & CSIZE) == CS8 && !(t.c_cflag & PARENB) &&
                     !(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) && !(t.c_oflag & OPOST) &&
                     !(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON));
    return {baudOf(cfgetospeed(&t)), raw};
}

// Our open slave keeps the terminal alive, so exclusive mode set by a program would outlast it and
// make later opens fail with EBUSY.
void pty_releaseExclusive(const SimPty &pty) { ioctl(pty.slave, TIOCNXCL); }

bool pty_placeLink(const std::string &linkPath, const std::string &target, std::string *error)
{
    struct stat st{};
    // lstat examines the link itself, so a dangling link may be replaced but a file or directory
    // is refused.
    if (lstat(linkPath.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        *error = linkPath + " exists and is not a symbolic link";
        return false;
    }
    // A new link beside the old one, renamed over it: the path never dangles.
    const std::string temp = linkPath + ".zarnsim-" + std::to_string(getpid());
    // Clears a leftover of an earlier process with the same id, on which symlink would fail.
    unlink(temp.c_str());
    if (symlink(target.c_str(), temp.c_str()) != 0) {
        *error = errnoText("symlink " + temp);
        return false;
    }
    if (rename(temp.c_str(), linkPath.c_str()) != 0) {
        *error = errnoText("rename to " + linkPath);
        unlink(temp.c_str());
        return false;
    }
    return true;
}

void pty_removeLink(const std::string &linkPath, const std::string &target)
{
    char buf[4096];
    ssize_t n = readlink(linkPath.c_str(), buf, sizeof buf - 1);
    // readlink adds no terminator, so n sets the length. A link that now points elsewhere, for
    // example to another simulator's terminal, is left in place.
    if (n >= 0 && std::string(buf, static_cast<size_t>(n)) == target)
        unlink(linkPath.c_str());
}
