// Loopback addresses for tests of the link: ports nothing listens on.
#pragma once

// A TCP port on 127.0.0.1 that nothing listens on now (the system's choice
// of a free port, released again at once).
int freeLoopbackPort();
