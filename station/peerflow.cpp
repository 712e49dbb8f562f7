// SPDX-License-Identifier: GPL-3.0-or-later
// The flow stop reported to the peer.
#include "peerflow.h"

#include "appstate.h"
#include "backlog.h"
#include "config.h"
#include "keyer/zarnmgr.h"
#include "link/linkstate.h"
#include "link/packet.h"

#include <mutex>

namespace {

enum : uint8_t { NO_KEYER_VERSION = 255 };
enum : int { NOTHING_SENT = -1 };

std::mutex reportLock;        // one status packet at a time, with the state it tells
int lastXoff = NOTHING_SENT;  // the flow-stop bit of the last status sent on this connection

// This station's status goes to its peer: connected, and not a control
// point (which shows its peer's status instead).
bool reportsStatus() { return g_Connected && stationRole() != ROLE_CONTROLPOINT; }

bool keyerGone() { return g_zarnIsOpen && zarn_getstatus() < 0; }

// The flow stop of the whole way. The keyer's own flow stop only holds the
// ring, which the backlog stands in front of: it is not the peer's business.
bool holdPeer() { return backlog_xoff() || keyerGone(); }

// The status bits with the flow stop of the whole way; reportLock held.
void sendStatus(uint8_t bits)
{
    const bool xoff = holdPeer();
    const auto status = static_cast<uint8_t>(xoff ? bits | ZARN_ST_XOFF : bits & ~ZARN_ST_XOFF);
    sendPacket(linkpacket_make(PKT_STATUS, status));
    lastXoff = xoff;
}

} // namespace

void peerflow_keyerStatus(uint8_t bits)
{
    std::lock_guard<std::mutex> g(reportLock);
    sendStatus(bits);
}

void peerflow_changed()
{
    std::lock_guard<std::mutex> g(reportLock);
    if (!reportsStatus()) {
        lastXoff = NOTHING_SENT; // the next connection hears of the next change
        return;
    }
    if (static_cast<int>(holdPeer()) != lastXoff)
        sendStatus(g_zarnStatus);
}

void peerflow_keyerGone()
{
    if (!reportsStatus())
        return;
    {
        std::lock_guard<std::mutex> g(reportLock);
        sendStatus(g_zarnStatus);
    }
    sendPacket(linkpacket_make(PKT_VERSION, NO_KEYER_VERSION));
}
