// SPDX-License-Identifier: GPL-3.0-or-later
// The link's state and the flow control across it.
#include "linkstate.h"

#include "keyer/zarnmgr.h"

#include <condition_variable>
#include <mutex>

std::atomic<int> g_Connected{0};
std::atomic<int> g_NetPending{0};
std::atomic<int> g_remoteXoff{0};
std::atomic<uint8_t> g_Echo{0};
std::atomic<int> g_IPerrors{0};

int zarn_xoff_ip() { return g_Connected.load() ? g_remoteXoff.load() : zarn_xoff(); }

void link_setConnected(int on)
{
    g_Connected = on;
    flow_changed();
}

void link_setPending(int on) { g_NetPending = on; }

void link_setRemoteXoff(int on)
{
    g_remoteXoff = on;
    flow_changed();
}

namespace {

std::mutex flowLock;                // taken by waiters around their test, and by flow_changed
std::condition_variable flowMoved;  // flow_changed() was called
std::once_flag flowHookOnce;        // the keyer's flow hook is installed once
std::atomic<void (*)()> flowListener{nullptr}; // told of every flow change (flow_setListener)

} // namespace

void flow_changed()
{
    // Taking the lock orders the change before a waiter's next test, so a
    // change made between a waiter's test and its sleep still wakes it.
    {
        std::lock_guard<std::mutex> g(flowLock);
        flowMoved.notify_all();
    }
    if (auto listener = flowListener.load())
        listener();
}

void flow_watchKeyer()
{
    std::call_once(flowHookOnce, [] { zarn_setFlowHook(flow_changed); });
}

void flow_setListener(void (*listener)()) { flowListener.store(listener); }

bool flow_wait(const std::function<bool()> &stop)
{
    flow_watchKeyer();
    std::unique_lock<std::mutex> g(flowLock);
    for (;;) {
        if (stop())
            return false;
        if (zarn_xoff_ip() == 0)
            return true;
        flowMoved.wait(g);
    }
}
