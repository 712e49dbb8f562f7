// SPDX-License-Identifier: GPL-3.0-or-later
// The link's sockets on POSIX.
#include "netsock.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in socketAddress(uint32_t addr, uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    // The address is already in network byte order and is copied as it stands; only the port needs
    // swapping.
    sa.sin_addr.s_addr = addr;
    return sa;
}

// Every link socket: non-blocking, and packets leave at once.
bool setUp(int fd)
{
    const int one = 1;
    const int flags = fcntl(fd, F_GETFL);
    // F_SETFL replaces the whole set of status flags, so the ones read first are kept. The chain
    // stops at the first call that fails, which leaves its errno for net_socket and net_accept to
    // report.
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
           setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) == 0;
}

NetLookup lookupFailure(int rc, int *code)
{
    *code = rc;
    switch (rc) {
    case EAI_NONAME: return NET_HOST_NOT_FOUND;
    case EAI_NODATA:
    case EAI_ADDRFAMILY: return NET_NO_DATA;
    default: return NET_FAILED;
    }
}

} // namespace

NetLookup net_lookupName(const std::string &name, NetHost *host, int *code)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo *found = nullptr;
    const int rc = getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (rc != 0)
        return lookupFailure(rc, code);
    host->officialName = found->ai_canonname ? found->ai_canonname : name;
    // The cast holds because the hints ask for AF_INET alone. Name and address are both copied out
    // before freeaddrinfo releases the list.
    host->addr = reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return NET_FOUND;
}

NetLookup net_lookupAddress(uint32_t addr, NetHost *host, int *code)
{
    const sockaddr_in sa = socketAddress(addr, 0);
    char name[NI_MAXHOST];
    // With NI_NAMEREQD a nameless address fails with EAI_NONAME instead of coming back as digits,
    // so that case can be told from a resolver failure.
    const int rc = getnameinfo(reinterpret_cast<const sockaddr *>(&sa), sizeof sa, name, sizeof name, nullptr, 0, NI_NAMEREQD);
    if (rc != 0 && rc != EAI_NONAME)
        return lookupFailure(rc, code);
    // An address without a name in the resolver still names a host: itself.
    host->officialName = rc == 0 ? std::string(name) : net_dotted(addr);
    host->addr = addr;
    return NET_FOUND;
}

bool net_parseDotted(const std::string &text, uint32_t *addr)
{
    // inet_addr also takes short forms: "127.1" reads as 127.0.0.1.
    const in_addr_t a = inet_addr(text.c_str());
    if (a == INADDR_NONE)
        return false;
    *addr = a;
    return true;
}

std::string net_dotted(uint32_t addr)
{
    in_addr a{};
    a.s_addr = addr;
    char text[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &a, text, sizeof text) ? std::string(text) : std::string();
}

bool net_isLoopback(uint32_t addr) { return (ntohl(addr) >> 24) == 127; }

bool net_inSubnet(uint32_t addr, uint32_t net, int prefix)
{
    // Prefix 24 gives 1 << 8 = 256, less one 0xFF, inverted 0xFFFFFF00. Prefix 0 is handled apart
    // because shifting a 32-bit value by 32 is undefined; its mask of 0 matches every address.
    const uint32_t mask = prefix <= 0 ? 0 : prefix >= 32 ? 0xFFFFFFFFu : ~((1u << (32 - prefix)) - 1);
    return (ntohl(addr) & mask) == (ntohl(net) & mask);
}

int net_socket(int *err)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0 || !setUp(fd)) {
        *err = errno;
        // errno is saved before this close, which could overwrite it.
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

bool net_bind(int fd, uint32_t addr, uint16_t port, int *err)
{
    const int one = 1;
    const sockaddr_in sa = socketAddress(addr, port);
    // Address reuse counts only when set before bind, hence the order.
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        bind(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) != 0) {
        *err = errno;
        return false;
    }
    return true;
}

bool net_listen(int fd, int backlog, int *err)
{
    if (listen(fd, backlog) != 0) {
        *err = errno;
        return false;
    }
    return true;
}

int net_connect(int fd, uint32_t addr, uint16_t port)
{
    const sockaddr_in sa = socketAddress(addr, port);
    if (connect(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) == 0)
        return 0;
    return errno;
}

int net_connectResult(int fd)
{
    int err = 0;
    socklen_t len = sizeof err;
    // Reading SO_ERROR also clears it, so the outcome of a connection can be fetched only once.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
        return errno;
    return err;
}

int net_accept(int listening, uint32_t *peer, uint16_t *port, int *err)
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    // On Linux an accepted socket does not inherit O_NONBLOCK from the listening one, so setUp
    // must run on it too.
    const int fd = accept4(listening, reinterpret_cast<sockaddr *>(&sa), &len, SOCK_CLOEXEC);
    if (fd < 0 || !setUp(fd)) {
        *err = errno;
        if (fd >= 0)
            close(fd);
        return -1;
    }
    *peer = sa.sin_addr.s_addr;
    *port = ntohs(sa.sin_port);
    return fd;
}

// Resetting the caller's variable makes a second call do nothing, rather than close a descriptor
// number since reused.
void net_close(int *fd)
{
    if (*fd >= 0)
        close(*fd);
    *fd = -1;
}
