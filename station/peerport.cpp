// SPDX-License-Identifier: GPL-3.0-or-later
// The station's side of the link: its set-up from the configuration, and
// what each of the link's events does to this station.
#include "peerport.h"

#include "actions.h"
#include "appstate.h"
#include "backlog.h"
#include "config.h"
#include "dispatcher.h"
#include "display.h"
#include "journal.h"
#include "link/linkstate.h"
#include "msgsender.h"
#include "peerlog.h"
#include "platform/paths.h"
#include "release.h"
#include "routing.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace {

void (*watcher)(int fd, unsigned what) = nullptr; // the front end's socket watch
bool keepTrying = false;   // an unattended client that did not link tries again
std::string secureKey;     // the key the secure link mark shows; empty: none shown

void watchSocket(int fd, unsigned what)
{
    if (watcher)
        watcher(fd, what);
}

PeerSetup setupFromConfig()
{
    PeerSetup s;
    s.server = zarnf.netCfg & NETCFG_SERVER;
    s.fixedAddress = zarnf.netCfg & NETCFG_IP_OVERRIDE;
    s.address.assign(zarnf.IPaddress, strnlen(zarnf.IPaddress, sizeof zarnf.IPaddress));
    s.port = static_cast<uint16_t>(zarnf.IPport & 0xFFFF);
    s.allowPath = szAllowName;
    s.keysPath = paths_linkKeys();
    s.keepTrying = keepTrying;
    return s;
}

const PeerHandler handler = {
    show_logLine,        peerLog,
    journal_event,       watchSocket,
    peerEvent_state,     peerEvent_connected,
    peerEvent_ended,     peerEvent_packet,
    peerEvent_heartbeatReply,
};

// The secure link mark, written only when it changes: a plain link never
// touches it.
void showSecure(const std::string &key)
{
    if (key == secureKey)
        return;
    secureKey = key;
    show_secureLink(key);
    if (!key.empty())
        journal_event("secure " + key);
}

// Nothing the peer reported holds any more: its keyer's status and marks,
// the heartbeat; nothing of the connection's streams reaches into the next
// (a command the peer half sent, a run of this station's, which stopped);
// then what the link's end does by role (the routing table).
void peerStateGone()
{
    backlog_endStream(BACKLOG_PEER);
    act_ownStreamEnded();
    show_remoteKeyer("Remote Zarn Closed");
    show_marksCleared();
    show_heartbeat(false);
    showSecure("");
    route_do(event(RT_LINK_DOWN));
}

} // namespace

void peerEvent_state(PeerState state)
{
    switch (state) {
    case PEER_LISTENING: show_network("Listening for Request...."); break;
    case PEER_WAITING: show_network("Waiting..."); break;
    case PEER_CONNECT_FAILED: show_network("Failed to connect"); break;
    }
}

void peerEvent_connected(const PeerLinkInfo &info)
{
    show_network(info.server ? "Connected to Client." : "Connected to server.");
    showSecure(info.key);
    route_do(event(RT_CONNECTED));
}

// Whatever the peer pressed on this station's keyer, in any role (a hostile
// server can key a control point's keyer too), is let go, after a message
// run that was sending to it has stopped.
void peerEvent_ended(PeerEnd)
{
    show_network("Connection Closed");
    stopMessageRun();
    releaseKeyer();
    peerStateGone();
}

void peerEvent_packet(const LinkPacket &pkt) { processIPpacket(&pkt); }

void peerEvent_heartbeatReply(bool mark, double ms)
{
    show_heartbeat(mark);
    if (ms >= 0)
        show_roundTrip(ms);
}

void linkWatchSocketsWith(void (*watch)(int fd, unsigned what)) { watcher = watch; }

int linkStart()
{
    return peer_start(setupFromConfig(), handler);
}

void linkKeepTrying() { keepTrying = true; }

void linkOnSocket(int fd) { peer_onSocket(fd); }

void linkHeartbeat()
{
    peerLogTick();
    peer_heartbeat(route_silence(route_now()));
}

bool linkIsUp() { return peer_isUp(); }

void linkClose()
{
    if (!peer_isUp())
        return;
    peer_close();
    show_network("Network Connection Closed");
    peerStateGone();
}

void linkExit() { peer_close(); }
