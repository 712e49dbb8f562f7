// SPDX-License-Identifier: GPL-3.0-or-later
// The flow stop reported to the peer.
#include "peerflow.h"

#include "appstate.h"
#include "backlog.h"
#include "keyer/zarnmgr.h"
#include "keyerstate.h"
#include "routing.h"

#include <mutex>

namespace {

enum : int { NOTHING_SENT = -1 };

std::mutex reportLock;        // one status packet at a time, with the state it tells
int lastXoff = NOTHING_SENT;  // the flow-stop bit of the last status sent on this connection

// The flow stop of the whole way. The keyer's own flow stop only holds the
// ring, which the backlog stands in front of: it is not the peer's business.
bool holdPeer() { return backlog_xoff() || keyer_isGone(); }

} // namespace

void peerflow_status(bool onlyIfChanged, const std::function<void(uint8_t status)> &send)
{
    std::lock_guard<std::mutex> g(reportLock);
    const bool xoff = holdPeer();
    if (onlyIfChanged && static_cast<int>(xoff) == lastXoff)
        return;
    const uint8_t bits = g_zarnStatus;
    send(static_cast<uint8_t>(xoff ? bits | ZARN_ST_XOFF : bits & ~ZARN_ST_XOFF));
    lastXoff = xoff;
}

void peerflow_forget()
{
    std::lock_guard<std::mutex> g(reportLock);
    lastXoff = NOTHING_SENT;
}

void peerflow_changed() { route_do(event(RT_FLOW_CHANGED)); }
