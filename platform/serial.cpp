// SPDX-License-Identifier: GPL-3.0-or-later
// A raw serial line on termios: open, settings, modem lines, timed reads and
// abortable writes.
#include "serial.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <linux/serial.h>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

int serial_open(const char *path)
{
    const int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // TIOCEXCL (set with the line settings) does not stop root; an advisory
    // lock that every instance of this program takes does.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno == EWOULDBLOCK ? EBUSY : errno;
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

void serial_close(int fd)
{
    // A serial driver's close waits up to half a minute for pending output
    // to leave; a keyer that stopped reading would hold the caller that long,
    // so output still waiting is thrown away. Only then: on a pseudo-terminal
    // the flush would also drop what its other end has not read yet.
    int pending = 0;
    if (ioctl(fd, TIOCOUTQ, &pending) == 0 && pending > 0)
        (void)tcflush(fd, TCOFLUSH);
    // The exclusive flag belongs to the device, not to this descriptor: a
    // pseudo-terminal kept open elsewhere would otherwise keep refusing.
    (void)ioctl(fd, TIOCNXCL);
    close(fd);
}

bool serial_getSettings(int fd, termios *t) { return tcgetattr(fd, t) == 0; }

bool serial_setRaw(int fd, termios *t, speed_t speed)
{
    // Input: no break or parity handling, no stripping, no CR/LF mapping, no
    // XON/XOFF; every byte, zero included, is delivered as it came.
    t->c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR |
                                         IGNCR | ICRNL | IXON | IXOFF | IXANY | IMAXBEL | IUCLC);
    // Output: sent exactly as written.
    t->c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // Local: no echo, no line editing, no signal characters.
    t->c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOPRT | ECHOKE |
                                         ICANON | ISIG | IEXTEN | NOFLSH | TOSTOP);
    // Control: 8N1, receiver on, modem status lines ignored, no RTS/CTS
    // handshake (RTS stays off, which would otherwise stop our output).
    t->c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CMSPAR);
    t->c_cflag |= CS8 | CLOCAL | CREAD;
    // Waiting is done in poll(). With VMIN 1 a non-blocking read of a quiet
    // line fails with EAGAIN; VMIN 0 would return 0, which looks like a hang-up.
    t->c_cc[VMIN] = 1;
    t->c_cc[VTIME] = 0;
    if (cfsetispeed(t, speed) != 0 || cfsetospeed(t, speed) != 0)
        return false;
    if (tcsetattr(fd, TCSANOW, t) != 0)
        return false;
    // tcsetattr succeeds when any part of the change took: read back.
    termios now;
    if (tcgetattr(fd, &now) != 0)
        return false;
    const tcflag_t cMask = CSIZE | PARENB | CSTOPB | CRTSCTS | CLOCAL | CREAD;
    if ((now.c_cflag & cMask) != (t->c_cflag & cMask) || (now.c_lflag & (ECHO | ICANON | ISIG)) != 0 ||
        (now.c_oflag & OPOST) != 0 || cfgetospeed(&now) != speed || cfgetispeed(&now) != speed) {
        errno = EINVAL;
        return false;
    }
    return ioctl(fd, TIOCEXCL) == 0;
}

void serial_askLowLatency(int fd)
{
    serial_struct ss;
    if (ioctl(fd, TIOCGSERIAL, &ss) != 0)
        return;
    ss.flags |= ASYNC_LOW_LATENCY;
    (void)ioctl(fd, TIOCSSERIAL, &ss);
}

bool serial_setModemLine(int fd, int line, bool on)
{
    if (ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0)
        return true;
    return errno == ENOTTY || errno == EINVAL;
}

bool serial_getModemLines(int fd, int *bits) { return ioctl(fd, TIOCMGET, bits) == 0; }

bool serial_flushInput(int fd) { return tcflush(fd, TCIFLUSH) == 0; }

bool serial_flushOutput(int fd) { return tcflush(fd, TCOFLUSH) == 0; }

SerialRx serial_readByte(int fd, uint8_t *b)
{
    for (;;) {
        const ssize_t got = read(fd, b, 1);
        if (got == 1)
            return SERIAL_RX_BYTE;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN)
            return SERIAL_RX_NONE;
        // 0 is end of file on a hung-up line, never a quiet one: a quiet
        // non-blocking line gives EAGAIN.
        if (got == 0)
            errno = 0;
        return SERIAL_RX_GONE;
    }
}

// Milliseconds left until deadline, at least 0; -1 for no deadline.
static int msLeft(std::optional<std::chrono::steady_clock::time_point> deadline)
{
    if (!deadline)
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(left.count(), 0));
}

size_t serial_read(int fd, uint8_t *buf, size_t n, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t got = 0;
    while (got < n) {
        switch (serial_readByte(fd, buf + got)) {
        case SERIAL_RX_BYTE:
            ++got;
            continue;
        case SERIAL_RX_GONE:
            return got;
        case SERIAL_RX_NONE:
            break;
        }
        const int left = msLeft(deadline);
        if (left == 0)
            return got;
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, left);
        if (r < 0 && errno != EINTR)
            return got;
        if (r > 0 && !(p.revents & POLLIN))
            return got; // hang-up or error with nothing to read
    }
    return got;
}

// Waits until the line takes more bytes: false on abort, hang-up, error or
// the deadline.
static bool serial_waitWritable(int fd, int abortFd, std::optional<std::chrono::steady_clock::time_point> deadline)
{
    pollfd p[2] = {{fd, POLLOUT, 0}, {abortFd, POLLIN, 0}};
    for (;;) {
        const int r = poll(p, abortFd >= 0 ? 2 : 1, msLeft(deadline));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0 || p[1].revents)
            return false;
        return (p[0].revents & POLLOUT) && !(p[0].revents & (POLLERR | POLLHUP | POLLNVAL));
    }
}

bool serial_write(int fd, const uint8_t *buf, size_t n, int abortFd, int timeoutMs, bool drain)
{
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (timeoutMs >= 0)
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t done = 0;
    while (done < n) {
        // Asking first makes an abort stop every later write, not only one
        // that finds the driver full.
        if (!serial_waitWritable(fd, abortFd, deadline))
            return false;
        const ssize_t put = write(fd, buf + done, n - done);
        if (put > 0)
            done += static_cast<size_t>(put);
        else if (put == 0 || (errno != EINTR && errno != EAGAIN))
            return false;
    }
    while (drain && tcdrain(fd) != 0 && errno == EINTR) {
    }
    return true;
}
