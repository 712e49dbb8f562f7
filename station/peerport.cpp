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
#include "peerfeatures.h"
#include "peerlog.h"
#include "playout.h"
#include "platform/paths.h"
#include "release.h"
#include "routing.h"
#include "wordspace.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace {

void (*watcher)(int fd, unsigned what) = nullptr; // the front end's socket watch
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
    return s;
}

const PeerHandler handler = {
    show_logLine,        journal_event,
    watchSocket,
    peerport_onState,     peerport_onConnected,
    peerport_onEnded,     peerport_onPacket,
    peerport_onHeartbeatReply, peerport_onRetryIn,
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

// What the peer announced, and the timing kept for it (the playout of its
// paddles, a word space to come), belong to one connection.
void connectionTimingForgotten()
{
    peerfeatures_forget();
    playout_forget();
    wordspace_stop();
}

// Nothing the peer reported holds any more: what it announced, its keyer's
// status and marks, the heartbeat; nothing of the connection's streams
// reaches into the next (a command the peer half sent, a run of this
// station's, which stopped); then what the link's end does by role (the
// routing table).
void peerStateGone()
{
    connectionTimingForgotten();
    backlog_endStream(BACKLOG_PEER);
    act_ownStreamEnded();
    dispatcher_linkEnded();
    show_remoteKeyer("Remote Zarn Closed");
    show_marksCleared();
    show_heartbeat(false);
    showSecure("");
    route_do(event(RT_LINK_DOWN));
}

} // namespace

void peerport_onRetryIn(int seconds) { show_network("Reconnecting in " + std::to_string(seconds) + " s"); }

void peerport_onState(PeerState state)
{
    switch (state) {
    case PEER_LISTENING: show_network("Listening for Request...."); break;
    case PEER_WAITING: show_network("Waiting..."); break;
    case PEER_CONNECT_FAILED: show_network("Failed to connect"); break;
    }
}

void peerport_onConnected(const PeerLinkInfo &info)
{
    show_network(info.server ? "Connected to Client." : "Connected to server.");
    showSecure(info.key);
    connectionTimingForgotten();
    route_do(event(RT_CONNECTED));
}

// Whatever the peer pressed on this station's keyer, in any role (a hostile
// server can key a control point's keyer too), is let go, after a message
// run that was sending to it has stopped.
void peerport_onEnded(PeerEnd)
{
    show_network("Connection Closed");
    stopMessageRun();
    releaseKeyer();
    peerStateGone();
}

void peerport_onPacket(const LinkPacket &pkt) { processIPpacket(&pkt); }

void peerport_onHeartbeatReply(bool mark, double ms)
{
    show_heartbeat(mark);
    if (ms >= 0)
        show_roundTrip(ms);
}

void peerport_watchSocketsWith(void (*watch)(int fd, unsigned what)) { watcher = watch; }

int peerport_start()
{
    return peer_start(setupFromConfig(), handler);
}


void peerport_onSocket(int fd) { peer_onSocket(fd); }

void peerport_heartbeat()
{
    peerLogTick();
    peer_heartbeat(route_silence(route_now()));
}


void peerport_close()
{
    if (!peer_isUp())
        return;
    peer_close();
    show_network("Network Connection Closed");
    peerStateGone();
}

void peerport_exit() { peer_close(); }
