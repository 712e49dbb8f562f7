// SPDX-License-Identifier: GPL-3.0-or-later
// The relay between a link's client and its server.
#include "linkrelay.h"

#include "support/loopback.h"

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

bool LinkRelay::start(int serverPortIn, std::string *why)
{
    serverPort = serverPortIn;
    listenPort = freeLoopbackPort();
    const sockaddr_in sa = loopbackAddress(listenPort);
    listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (listenFd < 0 || setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(listenFd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) != 0 || listen(listenFd, 4) != 0 ||
        pipe2(commands, O_CLOEXEC) != 0) {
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

std::vector<LinkRelay::Connection> LinkRelay::connections()
{
    std::lock_guard<std::mutex> g(lock);
    return carried;
}

// Sleeps in poll() on the requests, the listening socket and the carried
// connection, and serves whichever is ready.
void LinkRelay::run()
{
    for (;;) {
        pollfd p[4] = {{commands[0], POLLIN, 0}, {listenFd, POLLIN, 0}, {client, POLLIN, 0}, {server, POLLIN, 0}};
        if (poll(p, 4, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        char command;
        if (p[0].revents && read(commands[0], &command, 1) == 1 && !obey(command))
            break;
        if (p[1].revents)
            accept();
        // A connection ended above leaves -1 in place of its sockets.
        End end = END_OPEN;
        if (p[2].revents && client >= 0)
            end = forward(client, server, true);
        if (end == END_OPEN && p[3].revents && server >= 0)
            end = forward(server, client, false);
        if (end != END_OPEN)
            endConnection(end, false);
    }
    endConnection(END_CLOSED, false);
}

// Carries out a request; false for the stop.
bool LinkRelay::obey(char command)
{
    if (command == STOP)
        return false;
    if (client >= 0)
        endConnection(command == CUT_RESET ? END_RESET : END_CLOSED, command == CUT_RESET);
    return true;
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

// Moves what from holds to to; the end it makes, or END_OPEN while the
// connection goes on.
LinkRelay::End LinkRelay::forward(int from, int to, bool record)
{
    const End fromGone = from == client ? END_CLIENT : END_SERVER;
    const End toGone = from == client ? END_SERVER : END_CLIENT;
    uint8_t buf[4096];
    const ssize_t n = recv(from, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return END_OPEN;
    if (n <= 0)
        return fromGone;
    const size_t sent = sendAll(to, buf, static_cast<size_t>(n));
    if (record) {
        std::lock_guard<std::mutex> g(lock);
        carried.back().toServer.insert(carried.back().toServer.end(), buf, buf + sent);
    }
    return sent == static_cast<size_t>(n) ? END_OPEN : toGone;
}

void LinkRelay::endConnection(End end, bool reset)
{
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
