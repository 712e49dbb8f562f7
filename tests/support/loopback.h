// SPDX-License-Identifier: GPL-3.0-or-later
// Loopback addresses for tests of the link: ports nothing listens on.
#pragma once

#include <netinet/in.h>

// 127.0.0.1 and port (0: the system chooses), as the socket calls take it.
sockaddr_in loopbackAddress(int port);

// A TCP port on 127.0.0.1 that nothing listens on now (the system's choice
// of a free port, released again at once).
int freeLoopbackPort();
