// SPDX-License-Identifier: GPL-3.0-or-later
// Loopback addresses for tests of the link: ports nothing listens on, and
// listening sockets for tests that play a server.
#pragma once

#include <netinet/in.h>

// 127.0.0.1 and port (0: the system chooses), as the socket calls take it.
sockaddr_in loopbackAddress(int port);

// A TCP port on 127.0.0.1 that nothing listens on now, for a station to
// listen on or a client to fail to reach. No other call, in this process or
// in another test's, gets the same port while this process runs, and the
// system does not give it to a socket that binds port 0; 0 when none is free.
int freeLoopbackPort();

// A socket that listens on host:port (host in host byte order, 127.0.0.1
// unless given), for a test that plays a server; -1 when it cannot. A
// receive buffer of rcvbuf bytes (0: the system's) is passed on to the
// connections it accepts.
int loopbackListener(int port, uint32_t host = INADDR_LOOPBACK, int rcvbuf = 0);
