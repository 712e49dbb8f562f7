// SPDX-License-Identifier: GPL-3.0-or-later
// Free ports on the loopback address.
#include "loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

sockaddr_in loopbackAddress(int port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sa;
}

namespace {

// The ports handed out: below the kernel's range of ephemeral ports (32768
// up, by default), which bind() to port 0 and connect() draw from, so no
// socket of another test can be given one between the check here and the
// station's own bind. Tests running at once (ctest -j, other trees) each
// hold a lock on a byte of one shared file for every port they took, until
// they end; each starts looking at a place of its own.
constexpr int FIRST_PORT = 20000, PORTS = 12000;
const char PORT_LOCKS[] = "/tmp/vantrel-test-ports";

std::mutex takenLock;  // guards the two below
int locksFd = -1;      // PORT_LOCKS, open while this process runs; -1 when it cannot be
std::set<int> taken;   // the ports this process has handed out

// Claims port for this process against other processes: false when another
// holds it.
bool claimPort(int port)
{
    if (locksFd < 0)
        locksFd = open(PORT_LOCKS, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (locksFd < 0)
        return true; // no shared file (another user's): the range alone keeps most clashes away
    struct flock byte{};
    byte.l_type = F_WRLCK;
    byte.l_whence = SEEK_SET;
    byte.l_start = port;
    byte.l_len = 1;
    return fcntl(locksFd, F_OFD_SETLK, &byte) == 0;
}

// Whether a socket can bind 127.0.0.1:port now.
bool bindable(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in sa = loopbackAddress(port);
    const bool ok = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) == 0;
    if (fd >= 0)
        close(fd);
    return ok;
}

} // namespace

int freeLoopbackPort()
{
    std::lock_guard<std::mutex> g(takenLock);
    const int start = static_cast<int>(getpid()) * 7 % PORTS;
    for (int i = 0; i < PORTS; ++i) {
        const int port = FIRST_PORT + (start + i) % PORTS;
        if (!taken.contains(port) && claimPort(port) && bindable(port)) {
            taken.insert(port);
            return port;
        }
    }
    return 0;
}

int loopbackListener(int port, uint32_t host, int rcvbuf)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    sockaddr_in sa = loopbackAddress(port);
    sa.sin_addr.s_addr = htonl(host);
    const bool ok = fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0 &&
                    (rcvbuf == 0 || setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf) == 0) &&
                    bind(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) == 0 && listen(fd, 1) == 0;
    if (!ok && fd >= 0)
        close(fd);
    return ok ? fd : -1;
}
