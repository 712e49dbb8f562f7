// SPDX-License-Identifier: GPL-3.0-or-later
// The connection to the peer station: a server listens and takes one client
// at a time, a client connects, and tries again until it links whenever its
// connection failed or ended (2 s after, then twice as long each time, at
// most a minute, until Close); the byte stream is cut into packets; the
// heartbeat goes out every tick and a connection that fell silent is ended;
// Close and Exit release every socket.
//
// Names: peer_*. The owner (the station) installs a PeerHandler when it
// starts the link and hears of everything through it: the connect log's
// lines, the link's state changes, each packet received, each heartbeat
// reply, and the connection's start and end. Packets go out through
// sendPacket (link/packet.h) on the connection's socket, which this module
// hands to the packet sender.
//
// The heartbeat reply (PKT_PINGREPLY) is the link's alone: it times the
// round trip and keeps the connection alive, and the owner hears of it once,
// through heartbeatReply, never as a packet.
//
// A server keeps listening after its client left, so Close releases the port
// and the next client is taken; a second client is refused while one is
// connected; one not in the allow list is refused; an accept that fails for
// want of descriptors or memory pauses until the next heartbeat tick.
//
// With a keys file (link/linkkeys.h) every connection is a secure link
// (link/securelink.h), as server and as client; a file that is there but
// cannot be used stops the link. A server's connection becomes its client
// only once its handshake is done, so connections that say nothing hold no
// slot: handshakes run side by side (at most 64, 4 of one address; one that
// sent nothing gives way to a new connection, one that began keeps its slot),
// each failing 5 s after its connection was made (checked on the heartbeat
// tick), and an address whose own handshake failed is refused for a second
// after it. Refusals are logged folded by address, a line a second at most.
// A client's handshake has the same deadline; its failure reads "Failed to
// connect" with the reason. A plain client refused by a secure server says
// that it needs a key.
//
// The work is done by parts with one job each (a server's listening, its
// secure handshakes, a client's connecting and tries, the connection's
// reading, the heartbeat), which link/peerint.h lists; this header is all
// that the station sees of them.
//
// Thread context: the main thread only; the handler's calls come on it too.
#pragma once

#include "packet.h"

#include <string>

// What the link asks its owner to watch on a socket; the owner reports it
// ready through peer_onSocket.
enum : unsigned {
    PEER_WATCH_READ = 0x1,
    PEER_WATCH_WRITE = 0x2,
};

// A change of the link's state that the station shows.
enum PeerState {
    PEER_LISTENING,      // the server's socket is bound and about to listen
    PEER_WAITING,        // the client's connection is under way
    PEER_CONNECT_FAILED, // the client's connection could not be made
};

// Why a connection ended.
enum PeerEnd {
    PEER_END_STREAM, // the peer closed it, or a read or a send failed
    PEER_END_SILENT, // the silence rule ended it
};

// Which silence rule the heartbeat tick applies (the station's role).
enum PeerSilence {
    PEER_SILENCE_NONE,    // send heartbeats, end nothing
    PEER_SILENCE_HEARD,   // send none; end the connection when the peer fell silent
    PEER_SILENCE_REPLIES, // send heartbeats; end it when their replies stopped
};

// The connection that began.
struct PeerLinkInfo {
    bool server;      // this station accepted it (else it connected)
    std::string peer; // "a.b.c.d port N"
    std::string key;  // the name of the secure link's key; empty: a plain link
};

// The owner's part. Every function must be set.
struct PeerHandler {
    void (*log)(const std::string &text);         // a connect log text ("\r\n..." or its continuation)
    void (*journal)(const std::string &line);     // a whole journal event line
    void (*watch)(int fd, unsigned what);         // PEER_WATCH_* bits; 0 ends the watch
    void (*state)(PeerState state);
    void (*connected)(const PeerLinkInfo &info);  // after the link is marked connected
    void (*ended)(PeerEnd why);                   // after the link is marked down, before the socket closes
    // Each whole packet, in order, heartbeat replies apart; a packet whose
    // first byte is not PKT_SYNC comes here whatever its code.
    void (*packet)(const LinkPacket &pkt);
    // A heartbeat reply came: mark is the heartbeat mark it carries (shown
    // while its counter is even, so that it blinks), ms its round trip, or
    // negative when it answers no heartbeat still due (a repeated or unasked
    // reply).
    void (*heartbeatReply)(bool mark, double ms);
    // A client waits this many seconds before its next try: told when the
    // wait begins and again on each heartbeat tick of it.
    void (*retryIn)(int seconds);
};

// Where and how the station links, as its configuration says.
struct PeerSetup {
    bool server = false;       // listen (else connect)
    bool fixedAddress = false; // a server binds to address (else to the host's own name)
    std::string address;       // a dotted address or a host name
    uint16_t port = 0;
    std::string allowPath;     // the server's allow list (link/allowlist.h)
    std::string keysPath;      // the secure link's keys (link/linkkeys.h)
};

// Starts the link: the server listens, or the client's connection gets
// under way (a failure schedules a try, unless the address is not legal:
// no try would go otherwise). 1 when it did, 0 on a failure,
// which the connect log explains.
int peer_start(const PeerSetup &setup, const PeerHandler &handler);
// A watched socket is ready: accept, the connection's outcome, data, or the
// end of the connection.
void peer_onSocket(int fd);
// The heartbeat tick (every 2 s): a paused accept resumes, a due try is
// made, the silence rule is applied, and a heartbeat goes out.
void peer_heartbeat(PeerSilence rule);
// True while the link holds anything: pending, connected or listening.
bool peer_isUp();
// Releases every socket of the link; the link is down and not pending.
void peer_close();
