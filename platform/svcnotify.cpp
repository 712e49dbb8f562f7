// SPDX-License-Identifier: GPL-3.0-or-later
// The service manager's notification socket.
#include "svcnotify.h"

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

int sock = -1;        // the datagram socket the messages go out on; -1: no manager
sockaddr_un manager{}; // where they go
socklen_t managerLen = 0;

// Reads a decimal number that fills the whole text; false otherwise.
bool readNumber(const char *text, uint64_t *value)
{
    const char *end = text + std::strlen(text);
    const auto [at, ec] = std::from_chars(text, end, *value);
    return ec == std::errc() && at == end && at != text;
}

// The socket address NOTIFY_SOCKET gives: a path, or '@' and an abstract
// name (its bytes after a leading zero, with no terminator).
bool addressOf(std::string_view text, std::string *why)
{
    manager = {};
    manager.sun_family = AF_UNIX;
    const bool abstract = text.starts_with('@');
    if (!abstract && !text.starts_with('/')) {
        *why = "NOTIFY_SOCKET=" + std::string(text) + " is neither a path nor an abstract name (@...)";
        return false;
    }
    // A path keeps room for its terminator.
    if (text.size() < 2 || text.size() + (abstract ? 0 : 1) > sizeof manager.sun_path) {
        *why = "NOTIFY_SOCKET=" + std::string(text) + " is not a socket address of a usable length";
        return false;
    }
    std::memcpy(manager.sun_path, text.data(), text.size());
    if (abstract)
        manager.sun_path[0] = 0;
    managerLen = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + text.size());
    return true;
}

} // namespace

bool svcnotify_open(std::string *why)
{
    why->clear();
    svcnotify_close();
    const char *address = std::getenv("NOTIFY_SOCKET");
    if (!address || !*address || !addressOf(address, why))
        return false;
    sock = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0) {
        *why = "cannot make a socket for NOTIFY_SOCKET: " + std::string(std::strerror(errno));
        return false;
    }
    return true;
}

bool svcnotify_active() { return sock >= 0; }

bool svcnotify_send(std::string_view message)
{
    if (sock < 0) {
        errno = ENOTCONN;
        return false;
    }
    const ssize_t sent = sendto(sock, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                                reinterpret_cast<const sockaddr *>(&manager), managerLen);
    return sent == static_cast<ssize_t>(message.size());
}

void svcnotify_close()
{
    if (sock >= 0)
        close(sock);
    sock = -1;
}

uint64_t svcnotify_watchdogUsec()
{
    const char *usec = std::getenv("WATCHDOG_USEC");
    const char *pid = std::getenv("WATCHDOG_PID");
    uint64_t interval = 0, owner = 0;
    if (!usec || !readNumber(usec, &interval))
        return 0;
    if (pid && (!readNumber(pid, &owner) || owner != static_cast<uint64_t>(getpid())))
        return 0;
    return interval;
}
