// SPDX-License-Identifier: GPL-3.0-or-later
// The link's sockets: IPv4 TCP on POSIX sockets, each non-blocking, closed on
// exec, and with TCP_NODELAY, so a 20-byte packet never waits for more.
//
// Names: net_*. Addresses are IPv4 in network byte order; ports are host
// order. Failures come back with the errno (or resolver code) that says why.
//
// Thread context: the main thread (the link's set-up and its events).
#pragma once

#include <cstdint>
#include <string>

// What a name or address lookup found: the host's official name and its first
// IPv4 address.
struct NetHost {
    std::string officialName;
    uint32_t addr = 0;
};

enum NetLookup {
    NET_FOUND,
    NET_HOST_NOT_FOUND, // no such name
    NET_NO_DATA,        // the name exists, but has no IPv4 address
    NET_FAILED,         // the resolver failed otherwise; its code comes back
};

// Looks a host name up with the system's resolver.
NetLookup net_lookupName(const std::string &name, NetHost *host, int *code);
// Looks an address up: its name when it has one, else the dotted address
// itself as the official name.
NetLookup net_lookupAddress(uint32_t addr, NetHost *host, int *code);
// A dotted IPv4 address as the classic inet_addr() reads it; false for text
// that is none, and for 255.255.255.255, which that call cannot tell from
// an error.
bool net_parseDotted(const std::string &text, uint32_t *addr);
std::string net_dotted(uint32_t addr);
// True for 127.0.0.0/8.
bool net_isLoopback(uint32_t addr);
// Whether addr lies in net/prefix (prefix 0 to 32).
bool net_inSubnet(uint32_t addr, uint32_t net, int prefix);

// A new TCP socket, or -1 with *err.
int net_socket(int *err);
// Binds fd to addr:port (address reuse on, so a port just closed binds again).
bool net_bind(int fd, uint32_t addr, uint16_t port, int *err);
bool net_listen(int fd, int backlog, int *err);
// Starts a connection: 0 when it completed at once, EINPROGRESS while it is
// under way (the socket becomes writable when it ends), or the errno.
int net_connect(int fd, uint32_t addr, uint16_t port);
// The outcome of a connection that was under way: 0 or the errno.
int net_connectResult(int fd);
// Accepts a waiting connection: its socket (set up like every link socket)
// and the peer's address and port (host order), or -1 with *err.
int net_accept(int listening, uint32_t *peer, uint16_t *port, int *err);
// Closes fd when it is not -1 and sets it to -1.
void net_close(int *fd);
