// SPDX-License-Identifier: GPL-3.0-or-later
// The routing table: for each event (an operator action, a report of the
// local keyer, a packet from the peer, a connection made or ended, the
// keyer settings applying, the flow stop for the peer changing), by whether
// the link is connected, by the station's role and its part in the link,
// what goes to the peer, what the local keyer is asked to do, and what the
// station shows. Every such decision of the station is written here, once,
// and every packet the station sends (the protocol's replies and exchanges
// among them: the version's answer and request, the settings push, a
// client's greeting, the status with the flow stop) is a row's.
//
// route() is the table itself, a pure function of the event's kind and a
// snapshot of the state; route_do() takes the snapshot, looks the event up
// and carries the route out against the station's ports (ports.h): the
// packets to the peer port, the request to the keyer port (through the
// keyer backlog for text), the shows to the view port.
//
// Thread context: route() any thread. route_do() on the event's own thread:
// the main thread (operator actions, packets, the link's ends and the
// keyer settings), the keyer's receive thread
// (its reports, the keyer's paddles) or a message sender (keyed bytes).
#pragma once

#include "link/packet.h"
#include "link/paddlepacket.h"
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
    RT_KEYER_BACK, // the local keyer came back after it went away, and is loaded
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
    RT_PEER_GETVERSION,
    RT_PEER_SETTINGS, // the record in the event's data area
    RT_PEER_FEATURES, // what the peer speaks: FEATURE_* bits
    RT_PEER_PADDLES,  // paddle changes with their times, in the data area; the event's time is their arrival
    RT_PEER_PLAYOUT,  // the figures of the peer's playout, in the data area
    // The link and the settings; no parameter.
    RT_SETTINGS,       // the configured keyer settings apply: at start, on a new
                       // configuration
    RT_CONNECTED,      // a connection was made: the settings apply, and a client greets
    RT_GREETING_SPEED, // a client's greeting ends, a while after the connection
    RT_FLOW_CHANGED,   // the flow stop this station reports to its peer may have changed
    RT_LINK_DOWN,      // the connection ended, or was closed here
    // The station's own timing.
    RT_PLAYOUT_CHANGED, // the figures of this station's playout changed, in the data area
    RT_WORD_SPACE,      // the paddles paused for a word gap after an echoed letter; the parameter is ' '
};

// What a route depends on, read once per event.
struct RouteState {
    bool connected;         // the link is connected
    int role;               // ROLE_CONVERSE, ROLE_CONTROLPOINT or ROLE_REMOTESIDE
    bool letterPaddle;      // the paddles key letters, not states: "Letter Paddle", or a keyer that reports none
    bool networkOn = false; // the network is on (client or server)
    bool server = false;    // this station is the link's server
    bool potLock = false;   // the keyer's pot sets the speed
    bool timedPaddles = false; // the peer announced timed paddle keying (peerfeatures.h)
    bool operator==(const RouteState &) const = default;
};

// An event as a value: what happened, its parameters, the data area a
// packet brought (LinkPacket::data; dataLength 0 for none), and when, on the
// station's clock (ports.h: microseconds; 0 when it does not matter).
struct StationEvent {
    RouteEvent kind;
    uint8_t p1 = 0;
    uint8_t p2 = 0;
    uint8_t data[LINK_DATA_SIZE] = {};
    uint8_t dataLength = 0;
    int64_t at = 0;
};
// An event of a kind with its first parameter.
StationEvent event(RouteEvent kind, uint8_t p1 = 0);
// The event a packet from the peer is: its p1, p2 and data area.
StationEvent event_ofPacket(RouteEvent kind, const LinkPacket &pkt);

// What a packet to the peer carries as its p1 (and its data area).
enum RouteParam : uint8_t {
    PARAM_ZERO,            // 0
    PARAM_EVENT,           // the event's p1
    PARAM_PADDLE_STATE,    // the paddle state the peer's keyer takes from the event's paddle bits
    PARAM_PAUSE_STATE,     // this station's Pause (g_Pause)
    PARAM_POT_SPEED,       // the keyer's pot speed (g_zarnSpeedPot)
    PARAM_KEYER_VERSION,   // the local keyer's revision, or 255 while none is open
    PARAM_NO_KEYER,        // 255: the keyer went away
    PARAM_REMOTE_SETTINGS, // the remote side's settings, in the data area (dispatcher.h)
    PARAM_STATUS,          // the keyer's status with the flow stop of the whole way (peerflow.h)
    PARAM_STATUS_CHANGE,   // the same, only when that flow stop is not the one last sent
    PARAM_FEATURES,        // what this station speaks: FEATURE_* bits
    PARAM_TIMED_PADDLES,   // the paddle state of the event's bits, at the event's time (PKT_PADDLES)
    PARAM_PLAYOUT,         // the playout's figures of the event's data area
};

// One packet to the peer: its code, and what goes as its p1.
struct RouteSend {
    uint8_t cmd;
    RouteParam param;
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
    KEYER_PLAYOUT,   // the software paddles, at the times of the event's changes (playout.h)
};

// What else an event does, in this order, before the packets go out.
enum : unsigned {
    FX_BREAKIN_STOPS_RUN = 0x01,       // a break-in bit in the status ends a message run
    FX_PEER_FLOW = 0x02,               // the peer keyer's flow stop holds this station's text
    FX_OWN_SETTINGS = 0x04,            // the configured settings to this keyer
    FX_NO_TRANSMITTER = 0x08,          // the configured settings to this keyer, without PTT and key outputs
    FX_PEER_SETTINGS = 0x10,           // the peer's record (the event's data) to this keyer
    FX_PEER_NO_TRANSMITTER = 0x20,     // the same, without PTT and key outputs
    FX_TUNE_PAUSE_OFF = 0x40,          // Tune and Pause off, here and on the buttons
    FX_VERSION_ASKED = 0x80,           // the answer to a version request is awaited
    FX_GREETING_LATER = 0x100,         // RT_GREETING_SPEED comes a while later
    FX_STATUS_FORGOTTEN = 0x200,       // the next status with a flow change goes, whatever went before
    FX_NOT_THE_SERVER = 0x400,         // a version request reached a client: logged
    FX_PEER_SETTINGS_AGAIN = 0x800,    // the peer's record last taken on this connection, to this keyer again
    FX_PEER_SETTINGS_FORGOTTEN = 0x1000, // a new connection: no record of the peer's is taken yet
    FX_PADDLE_ECHO = 0x2000,           // the record loaded (FX_*SETTINGS, FX_*NO_TRANSMITTER) gets paddle echo on
    FX_PEER_FEATURES = 0x4000,         // what the peer speaks (the event's p1) is noted
    FX_PADDLE_ECHO_AGAIN = 0x8000,     // once timed keying runs, the peer's record taken on this connection goes
                                       // again, with paddle echo
};
// What the station shows, after the packets have gone out and before the
// keyer is asked.
enum : unsigned {
    SHOW_MARKS = 0x01,   // the status marks: busy, wait, break-in and tune
    SHOW_ECHO = 0x02,    // the character on the echo line
    SHOW_SPEED = 0x04,   // the speed box
    SHOW_PADDLES = 0x08, // "L", "R", "LR" or blanks
    SHOW_PLAYOUT = 0x10, // the playout's figures of the event's data area
};

enum { ROUTE_MOST_SENDS = 4 };

struct Route {
    unsigned effects = 0;                  // FX_* bits
    RouteSend send[ROUTE_MOST_SENDS] = {}; // packets, in order; a zero code ends them
    unsigned show = 0;                     // SHOW_* bits
    RouteKeyer keyer = KEYER_NONE;
    bool operator==(const Route &) const = default;
};

// The route of event ev in state s.
Route route(RouteEvent ev, const RouteState &s);

// The state now: the link's, the pot lock, and the network bits from one
// read of the configuration's snapshot.
RouteState route_now();

// Carries out the route of ev in the state now, against the station's
// ports. Returns the keyer request's result (0, or a ZARN_ERR_*: no keyer
// open, a byte that is not text, a backspace that found a unit it keeps), 0
// when it has none.
int route_do(const StationEvent &ev);

// The operator's gate: typing, the message buttons, Tune and the keyer's
// pushbuttons act only while the link is down or the station is the
// control point.
bool route_gateOpen(const RouteState &s);
// Text keyed now keys the peer's keyer (a connected control point's), not
// this station's own.
bool route_textKeysThePeer(const RouteState &s);

// How the heartbeat treats a silent peer: a remote side ends a connection
// whose peer fell silent; a control point sends heartbeats and ends it when
// their replies stop; a converse station only sends them.
PeerSilence route_silence(const RouteState &s);

// The playout's figures that an event carries in its data area (as
// PKT_PLAYOUT carries them).
StationEvent event_ofPlayout(const PlayoutFigures &f);

// The paddle state the peer's keyer takes from paddle bits: 0 none, 1 right,
// 2 left, 3 both (its software paddle takes a squeeze as it is).
uint8_t route_paddleState(uint8_t bits);
