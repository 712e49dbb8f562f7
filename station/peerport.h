// SPDX-License-Identifier: GPL-3.0-or-later
// The station's port to its peer: it starts and ends the link (link/peerconn.h)
// with the configuration's network settings, and decides what the link's
// events mean for this station. Packets go out through sendPacket
// (link/packet.h); those received go to the dispatcher.
//
// What the station does on each event:
//   - the link's state changes and a connection's start and end show as the
//     network status text, and a secure link's key as the secure link mark;
//   - a client that connected sends the peer its Pause state, asks for the
//     peer's version, applies the settings by role and, with the speed pot
//     locked, sends its speed last;
//   - when a connection ends, whatever the peer pressed on this keyer is let
//     go, and the peer's state (its keyer, marks, heartbeat) shows as gone;
//     at a control point Tune and Pause read as its own keyer is;
//   - the heartbeat's silence rule follows the role: a remote side ends a
//     connection that was silent for three heartbeats and sends none; a
//     control point ends one whose heartbeats got no reply for as long.
//
// The front end's event loop watches the link's sockets (peerport_watchSocketsWith)
// and hands a ready one to peerport_onSocket.
//
// Thread context: the main thread only.
#pragma once

#include "link/peerconn.h"

// Where the link's sockets are watched: watch(fd, PEER_WATCH_* bits, 0 to
// end the watch). Before peerport_start.
void peerport_watchSocketsWith(void (*watch)(int fd, unsigned what));
// The network stage of the bring-up, for the network mode of zarnf.netCfg:
// 1 when the server listens or the client's connection is under way, 0 on a
// failure, which the connect log explains.
int peerport_start();
// A watched socket is ready (DLG_SOCKET).
void peerport_onSocket(int fd);
// The heartbeat tick (every 2 s).
void peerport_heartbeat();
// (Whether the link holds anything, pending, connected or listening, is
// link/peerconn.h's peer_isUp().)
// The network part of Close: everything of the link is released.
void peerport_close();
// The network part of Exit: the peer sees the connection end.
void peerport_exit();

// The station's answers to the link's events (installed as the link's
// handler by peerport_start).
void peerport_onState(PeerState state);
void peerport_onConnected(const PeerLinkInfo &info);
void peerport_onEnded(PeerEnd why);
void peerport_onPacket(const LinkPacket &pkt);
// The heartbeat mark, and the round trip when the reply gave one.
void peerport_onHeartbeatReply(bool mark, double ms);
// A client that could not link, or lost its link, tries again on its own:
// the network status reads "Reconnecting in N s" until the try. Close ends
// the trying.
void peerport_onRetryIn(int seconds);
