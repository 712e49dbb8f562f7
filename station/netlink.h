// SPDX-License-Identifier: GPL-3.0-or-later
// The link to the peer station as the station runs it: the network stage of
// the bring-up (listen as the server, or connect as the client), the socket
// events, the heartbeat, Close and Exit, with the connect log's lines and the
// network status texts.
//
// Sockets come from link/netsock.h; their events reach the main window as
// DLG_SOCKET messages (dlg_watchSocket), which it hands to linkOnSocket.
//
// Besides what the older program did, the link here:
//   - cuts the byte stream into whole packets (link/packetstream.h);
//   - keeps a server listening after its client left, and marks it pending,
//     so that Close releases the port and the next client is taken;
//   - refuses a second client while one is connected;
//   - releases on the own keyer what the peer pressed when a connection ends;
//   - at a remote side, ends a connection that was silent for three
//     heartbeats;
//   - listens on every interface when the host's own name means a loopback
//     address (Debian names its host 127.0.1.1);
//   - measures the heartbeat's round trip.
//
// Thread context: the main thread only.
#pragma once

#include "link/packet.h"

struct Dialog;

// The network stage of the bring-up, for the network mode of zarnf.netCfg:
// 1 when the server listens or the client's connection is under way, 0 on a
// failure, which the connect log explains.
int linkStart(Dialog *hwndDlg);
// A watched socket is ready (DLG_SOCKET): accept, connection outcome, data
// or the end of the connection.
void linkOnSocket(Dialog *hwndDlg, int fd, unsigned ready);
// The heartbeat tick (every 2 s).
void linkHeartbeat();
// True while the link holds anything: pending, connected or listening.
bool linkIsUp();
// The network part of Close: everything of the link is released.
void linkClose(Dialog *hwndDlg);
// The network part of Exit: the peer sees the connection end.
void linkExit(Dialog *hwndDlg);
// A heartbeat reply came back with counter value echo.
void linkPingReplied(uint8_t echo);
// A packet arrived from the peer (for the remote side's silence check).
void linkHeard();
