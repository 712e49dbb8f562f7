// SPDX-License-Identifier: GPL-3.0-or-later
// The service manager's socket, played by a test.
#include "svcmanager.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Collects datagrams from a bound Unix socket and cuts them into lines that tests can wait for.
// Once listenAt has bound the socket, waitFor alternates between draining it through readWaiting
// and sleeping in poll until the deadline. The messages and lines stay stored, so one line can
// satisfy several waits.
ServiceManagerSocket::~ServiceManagerSocket()
{
    if (fd >= 0)
        close(fd);
    if (address.starts_with('/'))
        unlink(address.c_str());
}

bool ServiceManagerSocket::listenAt(const std::string &at)
{
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (at.size() >= sizeof a.sun_path)
        return false;
    std::memcpy(a.sun_path, at.data(), at.size());
    if (at.starts_with('@'))
        a.sun_path[0] = 0;
    fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // The length stops at the name's last byte, since in an abstract name trailing zeros would
    // count: "@ab" gives the offset plus 3, for the zero byte, a and b.
    const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + at.size());
    if (bind(fd, reinterpret_cast<const sockaddr *>(&a), len) != 0)
        return false;
    // Set only after bind succeeds, so the destructor never unlinks a path this socket failed to
    // claim.
    address = at;
    return true;
}

void ServiceManagerSocket::readWaiting()
{
    char buf[4096];
    // An empty datagram gives 0 and is stored as a message without lines; -1, as when nothing
    // waits, ends the loop.
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) >= 0;) {
        const std::string message(buf, static_cast<size_t>(n));
        messages.push_back(message);
        std::istringstream in(message);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
}

bool ServiceManagerSocket::waitFor(const std::function<bool(const std::string &line)> &holds, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t looked = 0;
    for (;;) {
        readWaiting();
        if (std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(looked), lines.end(), holds))
            return true;
        looked = lines.size();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        // A negative timeout would make poll wait forever, hence the check on left first.
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0)
            return false;
    }
}

bool ServiceManagerSocket::waitForLine(const std::string &wanted, int timeoutMs)
{
    return waitFor([&](const std::string &line) { return line == wanted; }, timeoutMs);
}

std::string ServiceManagerSocket::transcript() const
{
    std::string all;
    for (const std::string &line : lines)
        all += line + "\n";
    return all;
}
