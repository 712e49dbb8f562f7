// SPDX-License-Identifier: GPL-3.0-or-later
// The control socket.
#include "ctlsocket.h"

#include "lines.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Keeps a listening Unix socket and its clients for the main loop's poll. After a successful open,
// each round appends the descriptors and then hands the polled entries back for service. Service
// matches entries to clients by position, so the client list must not change in between.
static int listenFd = -1;                 // the listening socket, -1 without --control
static std::string socketPath;            // removed again at the end
static std::vector<LineReader> clients;   // connected clients and their unfinished lines

bool ctlsock_open(const std::string &path, std::string *error)
{
    sockaddr_un addr{};
    // Equal length is refused too, to keep a zero byte after the path: a 108-byte sun_path takes
    // 107 characters.
    if (path.size() >= sizeof addr.sun_path) {
        *error = path + ": path too long for a socket";
        return false;
    }
    struct stat st{};
    // lstat does not follow a symbolic link; anything but a socket stays and makes bind fail.
    if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        unlink(path.c_str());
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd < 0 || bind(listenFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        listen(listenFd, 8) != 0) {
        *error = path + ": " + std::strerror(errno);
        if (listenFd >= 0)
            close(listenFd);
        listenFd = -1;
        return false;
    }
    socketPath = path;
    return true;
}

void ctlsock_close()
{
    for (LineReader &c : clients)
        close(c.fd);
    clients.clear();
    // A failed open leaves no listener, so its path is not removed here.
    if (listenFd >= 0) {
        close(listenFd);
        unlink(socketPath.c_str());
    }
    listenFd = -1;
}

void ctlsock_addPollFds(std::vector<pollfd> *fds)
{
    if (listenFd < 0)
        return;
    fds->push_back({listenFd, POLLIN, 0});
    for (const LineReader &c : clients)
        fds->push_back({c.fd, POLLIN, 0});
}

static void acceptClient()
{
    int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0)
        clients.push_back(LineReader{fd, {}});
}

// Reads a client; false when it has gone.
static bool serveClient(LineReader *client, const CtlLineHandler &onLine)
{
    std::vector<std::string> lines;
    const bool open = lines_read(client, &lines);
    // The end of input can still yield a last line, so lines are handled before the caller closes
    // the descriptor.
    for (const std::string &line : lines)
        onLine(line, client->fd);
    return open;
}

void ctlsock_service(const pollfd *ready, size_t count, const CtlLineHandler &onLine)
{
    if (listenFd < 0 || count == 0)
        return;
    // ready[i + 1] is clients[i]: the order ctlsock_addPollFds gave them.
    std::vector<int> gone;
    // Ended clients are only noted here; erasing one now would shift later clients off their
    // entries.
    for (size_t i = 1; i < count && i - 1 < clients.size(); ++i)
        if (ready[i].revents && !serveClient(&clients[i - 1], onLine))
            gone.push_back(clients[i - 1].fd);
    for (int fd : gone) {
        close(fd);
        std::erase_if(clients, [fd](const LineReader &c) { return c.fd == fd; });
    }
    // Takes one client per round; poll reports the listener again while others wait.
    if (ready[0].revents & POLLIN)
        acceptClient();
}
