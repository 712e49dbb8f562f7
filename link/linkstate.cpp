// The link's state and the flow control across it.
#include "linkstate.h"

#include "keyer/zarnmgr.h"

std::atomic<int> g_Connected{0};
std::atomic<int> g_NetPending{0};
std::atomic<int> g_remoteXoff{0};
std::atomic<uint8_t> g_Echo{0};

int zarn_xoff_ip() { return g_Connected.load() ? g_remoteXoff.load() : zarn_xoff(); }
