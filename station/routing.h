// SPDX-License-Identifier: GPL-3.0-or-later
// The routing table: for each event (an operator action, a report of the
// local keyer, a packet from the peer, the link's end, the keyer settings
// applying), by whether the link is connected and by the station's role,
// what goes to the peer, what the local keyer is asked to do, and what the
// station shows. Every such decision of the station is written here, once.
//
// route() is the table itself, a pure function of the event and a snapshot
// of the state; route_do() takes the snapshot, looks the event up and
// carries the route out.
//
// Thread context: route() any thread. route_do() on the event's own thread:
// the main thread (operator actions, packets, the link's ends and the
// keyer settings), the keyer's receive thread
// (its reports, the keyer's paddles) or a message sender (keyed bytes).
#pragma once

#include "link/peerconn.h"

#include <cstdint>

enum RouteEvent : uint8_t {
    // The operator's actions; the parameter is the action's value.
    RT_KEY_BYTE,   // one byte of typed text or of a message
    RT_BACKSPACE,  // take back the last character
    RT_SPEED,      // a new speed, WPM
    RT_CLEAR,      // Clear: the keyer released, here and at the peer
    RT_TUNE,       // Tune on (1) or off (0)
    RT_PAUSE,      // Pause on (1) or off (0)
    RT_KEYER_GONE, // the local keyer went away
    // The local keyer's reports; the parameter is the report's value.
    RT_KEYER_STATUS,   // status bits (but a Zarn2's pushbuttons)
    RT_KEYER_SPEEDPOT, // the pot's speed, while the pot sets the speed
    RT_KEYER_ECHO,     // an echoed character
    RT_KEYER_PADDLES,  // paddle bits: 0x02 left, 0x01 right
    // Packets from the peer; the parameter is the packet's p1.
    RT_PEER_CHAR,
    RT_PEER_WPM,
    RT_PEER_CLEAR,
    RT_PEER_PAUSE,
    RT_PEER_KEY,
    RT_PEER_BACKSPACE,
    RT_PEER_DIRECTKEY,
    RT_PEER_ECHO,
    RT_PEER_STATUS,
    RT_PEER_PING,
    // The link and the settings; no parameter.
    RT_SETTINGS,  // the configured keyer settings apply: at start, on a new
                  // configuration, when a connection is made
    RT_LINK_DOWN, // the connection ended, or was closed here
};

// What a route depends on, read once per event.
struct RouteState {
    bool connected;    // the link is connected
    int role;          // ROLE_CONVERSE, ROLE_CONTROLPOINT or ROLE_REMOTESIDE
    bool letterPaddle; // the paddles key letters, not states: "Letter Paddle", or a keyer that reports none
    bool operator==(const RouteState &) const = default;
};

// One packet to the peer: its code, and p1 the event's parameter or 0.
struct RouteSend {
    uint8_t cmd;
    bool withParam;
    bool operator==(const RouteSend &) const = default;
};

// What the local keyer is asked to do with the event's parameter.
enum RouteKeyer : uint8_t {
    KEYER_NONE,
    KEYER_QUEUE,          // the byte to the keyer backlog, of this station's own stream
    KEYER_QUEUE_PEER,     // the byte to the keyer backlog, of the peer's stream
    KEYER_BACKSPACE,      // this station's newest unit not yet keyed: from the backlog, else the keyer
    KEYER_BACKSPACE_PEER, // the peer's newest unit not yet keyed: the same
    KEYER_WPM,       // the speed
    KEYER_RELEASE,   // every release (release.h)
    KEYER_KEY,       // the tune key
    KEYER_PAUSE,
    KEYER_DIRECTKEY, // the software paddles
};

// What else an event does, in this order, before the packets go out.
enum : unsigned {
    FX_BREAKIN_STOPS_RUN = 0x01, // a break-in bit in the status ends a message run
    FX_PEER_FLOW = 0x02,         // the peer keyer's flow stop holds this station's text
    FX_RELAY_STATUS = 0x04,      // the keyer's status to the peer, with the flow stop (peerflow.h)
    FX_OWN_SETTINGS = 0x08,      // the configured settings to this keyer (loadKeyerSettings)
    FX_NO_TRANSMITTER = 0x10,    // the configured settings to this keyer, without PTT and key outputs
    FX_REMOTE_SETTINGS = 0x20,   // the remote side's settings to the peer (dispatcher.h)
    FX_TUNE_PAUSE_OFF = 0x40,    // Tune and Pause off, here and on the buttons
};
// What the station shows, after the packets have gone out and before the
// keyer is asked.
enum : unsigned {
    SHOW_MARKS = 0x01,   // the status marks: busy, wait, break-in and tune
    SHOW_ECHO = 0x02,    // the character on the echo line
    SHOW_SPEED = 0x04,   // the speed box
    SHOW_PADDLES = 0x08, // "L", "R", "LR" or blanks
};

enum { ROUTE_MOST_SENDS = 3 };

struct Route {
    unsigned effects = 0;                  // FX_* bits
    RouteSend send[ROUTE_MOST_SENDS] = {}; // packets, in order; a zero code ends them
    unsigned show = 0;                     // SHOW_* bits
    RouteKeyer keyer = KEYER_NONE;
    bool operator==(const Route &) const = default;
};

// The route of event ev in state s.
Route route(RouteEvent ev, const RouteState &s);

// The state now: the link's, and the role and "Letter Paddle" from one read
// of the configuration's snapshot.
RouteState route_now();

// Carries out the route of ev with parameter p in the state now. Returns the
// keyer request's result (0, or a ZARN_ERR_*: no keyer open, a byte that is
// not text, a backspace that found a unit it keeps), 0 when it has none.
int route_do(RouteEvent ev, uint8_t p);

// The operator's gate: typing, the message buttons, Tune and the keyer's
// pushbuttons act only while the link is down or the station is the
// control point.
bool route_gateOpen(const RouteState &s);

// How the heartbeat treats a silent peer: a remote side ends a connection
// whose peer fell silent; a control point sends heartbeats and ends it when
// their replies stop; a converse station only sends them.
PeerSilence route_silence(const RouteState &s);

// The paddle state the peer's keyer takes from paddle bits: 0 none, 1 right
// (or both), 2 left.
uint8_t route_paddleState(uint8_t bits);
