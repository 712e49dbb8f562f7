// SPDX-License-Identifier: GPL-3.0-or-later
// The relay between a link's client and its server.
#include "linkrelay.h"

#include "support/loopback.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr char STOP = 'q';
constexpr char WAKE = 'w';

void closeFd(int *fd)
{
    if (*fd >= 0)
        close(*fd);
    *fd = -1;
}

// Packets of 20 bytes go on at once, as the stations send them.
void noDelay(int fd)
{
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Makes the next close of fd send a reset in place of an orderly close.
void resetOnClose(int fd)
{
    const linger abortive{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
}

// Writes all n bytes; how many went.
size_t sendAll(int fd, const uint8_t *bytes, size_t n)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t sent = send(fd, bytes + done, n - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            break;
        done += static_cast<size_t>(sent);
    }
    return done;
}

} // namespace

LinkRelay::~LinkRelay()
{
    if (worker.joinable()) {
        const char stop = STOP;
        (void)!write(commands[1], &stop, 1);
        worker.join();
    }
    closeFd(&listenFd);
    closeFd(&commands[0]);
    closeFd(&commands[1]);
}

// Listens on listenPort; false with errno set.
bool LinkRelay::openListener()
{
    const sockaddr_in sa = loopbackAddress(listenPort);
    listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    return listenFd >= 0 && setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
           bind(listenFd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) == 0 && listen(listenFd, 4) == 0;
}

// While the network is partitioned the relay's port refuses connections (a
// client sees its connect fail, as it would once its tries time out), and
// listens again when it heals.
void LinkRelay::listenWhile(bool open)
{
    if (!open)
        closeFd(&listenFd);
    else if (listenFd < 0 && !openListener())
        closeFd(&listenFd);
}

bool LinkRelay::start(int serverPortIn, std::string *why)
{
    serverPort = serverPortIn;
    listenPort = freeLoopbackPort();
    if (!openListener() || pipe2(commands, O_CLOEXEC) != 0) {
        *why = std::string("relay: ") + std::strerror(errno);
        return false;
    }
    worker = std::thread([this] { run(); });
    return true;
}

void LinkRelay::cut(Cut how)
{
    const char command = how;
    (void)!write(commands[1], &command, 1);
}

void LinkRelay::dropPackets(uint8_t cmd)
{
    std::lock_guard<std::mutex> g(lock);
    droppedCode = cmd;
}

void LinkRelay::setDelay(Delay d, unsigned seed)
{
    std::lock_guard<std::mutex> g(lock);
    delay = d;
    jitterDraw.seed(seed);
}

void LinkRelay::partition()
{
    {
        std::lock_guard<std::mutex> g(lock);
        partitioned = true;
    }
    wake();
}

void LinkRelay::heal()
{
    {
        std::lock_guard<std::mutex> g(lock);
        partitioned = false;
        stallEnd = {};
    }
    wake();
}

void LinkRelay::stall(std::chrono::milliseconds length)
{
    {
        std::lock_guard<std::mutex> g(lock);
        stallEnd = Clock::now() + length;
    }
    wake();
}

std::vector<LinkRelay::Connection> LinkRelay::connections()
{
    std::lock_guard<std::mutex> g(lock);
    return carried;
}

// The relay's thread looks at its settings again.
void LinkRelay::wake()
{
    const char command = WAKE;
    (void)!write(commands[1], &command, 1);
}

// Sleeps in ppoll() on the requests, the listening socket and the carried
// connection until one is ready or a chunk falls due, and serves whatever
// is. While the network is partitioned only the requests are watched.
void LinkRelay::run()
{
    for (;;) {
        const bool open = passing(Clock::now());
        listenWhile(open);
        pollfd p[4] = {{commands[0], POLLIN, 0},
                       {open ? listenFd : -1, POLLIN, 0},
                       {open ? client : -1, POLLIN, 0},
                       {open ? server : -1, POLLIN, 0}};
        const int timeout = pollTimeout(Clock::now());
        const timespec wait{timeout / 1000000, (timeout % 1000000) * 1000L};
        if (ppoll(p, 4, timeout < 0 ? nullptr : &wait, nullptr) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        char command;
        if (p[0].revents && read(commands[0], &command, 1) == 1 && !obey(command))
            break;
        const Clock::time_point now = Clock::now();
        if (!passing(now))
            continue;
        // A connection ended here leaves -1 in place of its sockets.
        End end = END_OPEN;
        if (p[2].revents && client >= 0)
            end = readFrom(&up, now);
        if (end == END_OPEN && p[3].revents && server >= 0)
            end = readFrom(&down, now);
        if (end == END_OPEN)
            end = deliver(&up, now);
        if (end == END_OPEN)
            end = deliver(&down, now);
        if (end != END_OPEN)
            endConnection(end, false);
        // Taken after the carried connection has been read, so that a client
        // that gave up on it during a partition and came back finds the
        // relay free.
        if (p[1].revents)
            accept();
    }
    endConnection(END_CLOSED, false);
}

// Carries out a request; false for the stop.
bool LinkRelay::obey(char command)
{
    if (command == STOP)
        return false;
    if ((command == CUT_CLOSE || command == CUT_RESET) && client >= 0)
        endConnection(command == CUT_RESET ? END_RESET : END_CLOSED, command == CUT_RESET);
    return true;
}

// Microseconds until the relay has something to do by itself: a stall's
// end, or the next chunk due while the network passes; -1 for none.
int LinkRelay::pollTimeout(Clock::time_point now)
{
    Clock::time_point next = Clock::time_point::max();
    {
        std::lock_guard<std::mutex> g(lock);
        if (partitioned)
            return -1;
        if (now < stallEnd)
            next = stallEnd;
    }
    if (next == Clock::time_point::max()) {
        for (const Direction *d : {&up, &down})
            if (!d->waiting.empty())
                next = std::min(next, d->waiting.front().due);
    }
    if (next == Clock::time_point::max())
        return -1;
    const auto us = std::chrono::ceil<std::chrono::microseconds>(next - now).count();
    return static_cast<int>(std::clamp<long long>(us, 0, 60'000'000));
}

// The network lets bytes through now.
bool LinkRelay::passing(Clock::time_point now)
{
    std::lock_guard<std::mutex> g(lock);
    return !partitioned && now >= stallEnd;
}

// A client arrives: it is connected through to the server, unless one is
// being carried already (it is then closed at once, as a busy server would).
void LinkRelay::accept()
{
    int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    if (client >= 0) {
        close(fd);
        return;
    }
    int to = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in sa = loopbackAddress(serverPort);
    const bool connected = to >= 0 && connect(to, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) == 0;
    std::lock_guard<std::mutex> g(lock);
    carried.emplace_back();
    if (!connected) {
        carried.back().end = END_NO_SERVER;
        closeFd(&to);
        close(fd);
        return;
    }
    noDelay(fd);
    noDelay(to);
    client = fd;
    server = to;
}

// When a chunk read now in direction d is due at the other side: after the
// chunks before it, and its delay from now.
LinkRelay::Clock::time_point LinkRelay::dueTime(Direction *d, Clock::time_point now)
{
    std::lock_guard<std::mutex> g(lock);
    auto wait = delay.base;
    if (delay.jitter.count() > 0)
        wait += std::chrono::microseconds(std::uniform_int_distribution<long long>(
            -delay.jitter.count(), delay.jitter.count())(jitterDraw));
    const Clock::time_point due = now + std::max(wait, std::chrono::microseconds(0));
    return d->waiting.empty() ? due : std::max(due, d->waiting.back().due);
}

// Reads what d's side holds onto d's way; the end it makes, or END_OPEN
// while the connection goes on. A side that ends has what it sent before
// delivered first.
LinkRelay::End LinkRelay::readFrom(Direction *d, Clock::time_point now)
{
    uint8_t buf[4096];
    const ssize_t n = recv(*d->from, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return END_OPEN;
    if (n <= 0) {
        const End end = deliver(d, Clock::time_point::max());
        return end != END_OPEN ? end : d->record ? END_CLIENT : END_SERVER;
    }
    const Bytes kept = withoutDropped(d, Bytes(buf, buf + n));
    if (!kept.empty())
        d->waiting.push_back({dueTime(d, now), kept});
    return END_OPEN;
}

// The bytes read, less the packets dropped; a packet goes on once it is
// whole and kept.
Bytes LinkRelay::withoutDropped(Direction *d, const Bytes &bytes)
{
    uint8_t dropped;
    {
        std::lock_guard<std::mutex> g(lock);
        dropped = droppedCode;
    }
    if (dropped == 0)
        return bytes;
    constexpr size_t PACKET = 20;
    d->partial.insert(d->partial.end(), bytes.begin(), bytes.end());
    Bytes kept;
    size_t at = 0;
    for (; at + PACKET <= d->partial.size(); at += PACKET)
        if (d->partial[at + 1] != dropped)
            kept.insert(kept.end(), d->partial.begin() + static_cast<long>(at),
                        d->partial.begin() + static_cast<long>(at + PACKET));
    d->partial.erase(d->partial.begin(), d->partial.begin() + static_cast<long>(at));
    return kept;
}

// Sends on what is due by now on d's way; the end it makes, or END_OPEN.
LinkRelay::End LinkRelay::deliver(Direction *d, Clock::time_point now)
{
    while (!d->waiting.empty() && d->waiting.front().due <= now) {
        const Bytes &bytes = d->waiting.front().bytes;
        // Recorded before it goes, so that a caller that has seen it arrive
        // finds it in connections(); what could not go is taken back.
        record(d, bytes, true);
        const size_t sent = sendAll(*d->to, bytes.data(), bytes.size());
        if (sent != bytes.size()) {
            record(d, Bytes(bytes.begin() + static_cast<long>(sent), bytes.end()), false);
            return d->record ? END_SERVER : END_CLIENT;
        }
        d->waiting.pop_front();
    }
    return END_OPEN;
}

// Adds bytes to the carried connection's record, or takes that many back
// from its end, when d is the way to the server.
void LinkRelay::record(const Direction *d, const Bytes &bytes, bool add)
{
    if (!d->record)
        return;
    std::lock_guard<std::mutex> g(lock);
    Bytes &toServer = carried.back().toServer;
    if (add)
        toServer.insert(toServer.end(), bytes.begin(), bytes.end());
    else
        toServer.resize(toServer.size() - bytes.size());
}

void LinkRelay::endConnection(End end, bool reset)
{
    up.waiting.clear();
    down.waiting.clear();
    up.partial.clear();
    down.partial.clear();
    if (client < 0)
        return;
    if (reset) {
        resetOnClose(client);
        resetOnClose(server);
    }
    closeFd(&client);
    closeFd(&server);
    std::lock_guard<std::mutex> g(lock);
    carried.back().end = end;
}
