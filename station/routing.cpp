// SPDX-License-Identifier: GPL-3.0-or-later
// The routing table, and the one place that carries routes out.
#include "routing.h"

#include "actions.h"
#include "appstate.h"
#include "backlog.h"
#include "config.h"
#include "dispatcher.h"
#include "display.h"
#include "keyer/zarnmgr.h"
#include "link/linkstate.h"
#include "link/packet.h"
#include "msgsender.h"
#include "clock.h"
#include "keyerevents.h"
#include "keyerstate.h"
#include "peerflow.h"
#include "peerfeatures.h"
#include "peerlog.h"
#include "playout.h"
#include "ports.h"
#include "release.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr RouteSend P(uint8_t cmd) { return {cmd, PARAM_EVENT}; } // the event's parameter as p1
constexpr RouteSend Z(uint8_t cmd) { return {cmd, PARAM_ZERO}; }  // p1 0

Route only(RouteKeyer keyer) { return {0, {}, 0, keyer}; }
Route does(unsigned effects) { return {effects, {}, 0, KEYER_NONE}; }
Route shows(unsigned what) { return {0, {}, what, KEYER_NONE}; }
Route sends(RouteSend a, RouteKeyer keyer = KEYER_NONE, unsigned what = 0) { return {0, {a}, what, keyer}; }
const Route NOTHING{};

// An operator action: to the peer while connected, and to the keyer as
// keyer says (always, or only while the link is down).
enum Local { ALSO_LOCAL, ONLY_UNLINKED };
Route operatorAction(const RouteState &s, RouteSend toPeer, RouteKeyer keyer, Local local)
{
    if (!s.connected)
        return only(keyer);
    return sends(toPeer, local == ALSO_LOCAL ? keyer : KEYER_NONE);
}

// What a control point's keyer echoes was keyed on its paddles: without
// "Letter Paddle" the paddle states already key the peer, and the letter as
// well would key each sign twice. A remote side's echo shows at its control
// point; a converse station's echo is its own text, keyed at the peer too.
Route keyerEcho(const RouteState &s)
{
    if (!s.connected)
        return shows(SHOW_ECHO);
    switch (s.role) {
    case ROLE_CONTROLPOINT: return s.letterPaddle ? sends(P(PKT_CHAR)) : NOTHING;
    case ROLE_REMOTESIDE: return sends(P(PKT_ECHO));
    default: return sends(P(PKT_CHAR), KEYER_NONE, SHOW_ECHO);
    }
}

// The pot's speed: a control point sets the peer's speed with its own; a
// remote side's pot does nothing while its control point keys.
Route keyerSpeedPot(const RouteState &s)
{
    const Route local = {0, {}, SHOW_SPEED, KEYER_WPM};
    if (!s.connected)
        return local;
    switch (s.role) {
    case ROLE_CONTROLPOINT: return sends(P(PKT_WPM), KEYER_WPM, SHOW_SPEED);
    case ROLE_REMOTESIDE: return NOTHING;
    default: return local;
    }
}

// A station that keys for its peer (not a control point, which shows its
// peer's status instead) reports its keyer's status there while connected.
bool reportsStatus(const RouteState &s) { return s.connected && s.role != ROLE_CONTROLPOINT; }

// The keyer's status: shown while the link is down; reported to the peer,
// with the flow stop of the whole way, by a station that keys for it.
Route keyerStatus(const RouteState &s)
{
    if (!s.connected)
        return {FX_BREAKIN_STOPS_RUN, {}, SHOW_MARKS, KEYER_NONE};
    return reportsStatus(s) ? sends({PKT_STATUS, PARAM_STATUS}) : NOTHING;
}

// The flow stop for the peer may have changed between two statuses: a status
// goes when it did; while none is reported, the next connection hears of
// the next change.
Route flowChanged(const RouteState &s)
{
    return reportsStatus(s) ? sends({PKT_STATUS, PARAM_STATUS_CHANGE}) : does(FX_STATUS_FORGOTTEN);
}

// The local keyer's paddles key the peer's keyer, unless "Letter Paddle"
// keeps them local: to a peer that plays them at their times, each change
// with its time; to any other, as states.
Route keyerPaddles(const RouteState &s)
{
    if (!s.connected || s.letterPaddle)
        return NOTHING;
    const RouteSend send = s.timedPaddles ? RouteSend{PKT_PADDLES, PARAM_TIMED_PADDLES}
                                          : RouteSend{PKT_DIRECTKEY, PARAM_PADDLE_STATE};
    return sends(send, KEYER_NONE, SHOW_PADDLES);
}

// A pause of a word gap after a paddle letter is a space where the letters
// travel without their timing: at a control point or a converse station
// whose paddles key the peer by letters, to the peer's keyer (a converse
// station shows its own letters too); at a remote side whose control point
// keys by timed changes, to the control point's echo line, beside the
// letters its keyer echoes of them.
Route wordSpace(const RouteState &s)
{
    if (!s.connected)
        return NOTHING;
    switch (s.role) {
    case ROLE_CONTROLPOINT: return s.letterPaddle ? sends(P(PKT_CHAR)) : NOTHING;
    case ROLE_REMOTESIDE: return s.timedPaddles ? sends(P(PKT_ECHO)) : NOTHING;
    default: return s.letterPaddle ? sends(P(PKT_CHAR), KEYER_NONE, SHOW_ECHO) : NOTHING;
    }
}

// What the peer speaks is noted; a remote side whose keyer already holds
// its control point's record loads it again with paddle echo, once timed
// keying runs.
Route peerFeatures(const RouteState &s)
{
    return does(s.role == ROLE_REMOTESIDE ? FX_PEER_FEATURES | FX_PADDLE_ECHO_AGAIN : FX_PEER_FEATURES);
}

// This station's playout's figures: shown here, and reported to the peer
// whose changes it plays.
Route playoutChanged(const RouteState &s)
{
    if (!s.connected || !s.timedPaddles)
        return shows(SHOW_PLAYOUT);
    return sends({PKT_PLAYOUT, PARAM_PLAYOUT}, KEYER_NONE, SHOW_PLAYOUT);
}

// Clear: the peer's keyer too (its clear, pause off and tune off).
Route clear(const RouteState &s)
{
    if (!s.connected)
        return only(KEYER_RELEASE);
    return {0, {Z(PKT_CLEARBUF), Z(PKT_PAUSE), Z(PKT_KEY)}, 0, KEYER_RELEASE};
}

// Pause: a remote side only shows the peer's Pause, so it sends none.
Route pause(const RouteState &s)
{
    if (!s.connected)
        return only(KEYER_PAUSE);
    return s.role == ROLE_REMOTESIDE ? NOTHING : sends(P(PKT_PAUSE));
}

// The local keyer went away: its paddles and the tune key can no longer be
// let go, so the peer's go up at once (a remote side's keyer keys nothing of
// the peer's); a station that keys for its peer says that its keyer is gone
// (a status with flow stop, and an unasked version 255).
Route keyerGone(const RouteState &s)
{
    Route r;
    int n = 0;
    if (s.connected && s.role != ROLE_REMOTESIDE) {
        r.send[n++] = Z(PKT_DIRECTKEY);
        r.send[n++] = Z(PKT_KEY);
    }
    if (reportsStatus(s)) {
        r.send[n++] = {PKT_STATUS, PARAM_STATUS};
        r.send[n++] = {PKT_VERSION, PARAM_NO_KEYER};
    }
    return r;
}

// The local keyer came back and is loaded with the configured settings: a
// station whose peer sent it settings on this connection takes them again,
// and one that keys for its peer tells it the keyer's revision and the flow
// that goes again.
Route keyerBack(const RouteState &s)
{
    if (!s.connected)
        return NOTHING;
    Route r = does(FX_PEER_SETTINGS_AGAIN);
    if (reportsStatus(s)) {
        r.send[0] = {PKT_STATUS, PARAM_STATUS};
        r.send[1] = {PKT_VERSION, PARAM_KEYER_VERSION};
    }
    return r;
}

// A control point (a station of that role with the network on) never drives
// the transmitter: its keyer's records, its own and one from the peer
// alike, lose PTT and both key outputs; so does a converse station's own
// while connected, whose peer may key the transmitter too.
bool keepsOffTheTransmitter(const RouteState &s) { return s.networkOn && s.role == ROLE_CONTROLPOINT; }

// A remote side's keyer echoes the signs of its control point's timed
// changes, which then show at the control point as what went on air.
unsigned paddleEcho(const RouteState &s)
{
    return s.role == ROLE_REMOTESIDE && s.connected && s.timedPaddles ? unsigned{FX_PADDLE_ECHO} : 0u;
}

// The configured settings: this keyer's own, and while connected a control
// point sends its remote side theirs.
Route settings(const RouteState &s)
{
    const bool off = keepsOffTheTransmitter(s) || (s.connected && s.role == ROLE_CONVERSE);
    Route r = does((off ? FX_NO_TRANSMITTER : FX_OWN_SETTINGS) | paddleEcho(s));
    if (s.connected && s.role == ROLE_CONTROLPOINT)
        r.send[0] = {PKT_SETTINGS, PARAM_REMOTE_SETTINGS};
    return r;
}

// The peer's settings record, for this keyer.
Route peerSettings(const RouteState &s)
{
    return does((keepsOffTheTransmitter(s) ? FX_PEER_NO_TRANSMITTER : FX_PEER_SETTINGS) | paddleEcho(s));
}

// A connection was made: the settings apply as on a connected link, and
// this station says what it speaks beyond the older program (a peer that
// never says so gets nothing of it). A client greets its server first: its
// Pause, a version request, what it speaks, ahead of the settings it sends
// (a remote side then loads them as timed keying has them); its speed,
// with the pot locked, a while after the settings (RT_GREETING_SPEED).
Route connected(const RouteState &s)
{
    RouteState linked = s;
    linked.connected = true;
    Route own = settings(linked);
    own.effects |= FX_PEER_SETTINGS_FORGOTTEN;
    const RouteSend features{PKT_FEATURES, PARAM_FEATURES};
    if (s.server) {
        own.send[own.send[0].cmd ? 1 : 0] = features;
        return own;
    }
    return {own.effects | FX_VERSION_ASKED | FX_GREETING_LATER,
            {{PKT_PAUSE, PARAM_PAUSE_STATE}, Z(PKT_GETVERSION), features, own.send[0]},
            0,
            KEYER_NONE};
}

// The end of a client's greeting: its speed, with the pot locked.
Route greetingSpeed(const RouteState &s)
{
    return s.connected && s.potLock ? sends({PKT_WPM, PARAM_POT_SPEED}) : NOTHING;
}

// A version request: the server answers with its keyer's revision; one that
// reaches a client is logged.
Route versionRequest(const RouteState &s)
{
    return s.server ? sends({PKT_VERSION, PARAM_KEYER_VERSION}) : does(FX_NOT_THE_SERVER);
}

// The link's end: at a control point, Tune and Pause drove the peer's keyer
// and now read as its own keyer is, off. The row holds whether or not the
// link already reads as down.
Route linkDown(const RouteState &s) { return s.role == ROLE_CONTROLPOINT ? does(FX_TUNE_PAUSE_OFF) : NOTHING; }

enum : uint8_t { NO_KEYER_VERSION = 255 };

// How long after its connection a client's greeting ends with its speed.
constexpr int64_t GREETING_SETTLE_US = clock_ms(250);
StationTimer greetingTimer; // a client's greeting's end (FX_GREETING_LATER); main thread

// The peer's settings as last taken on this connection, for a keyer that
// comes back; main thread.
StationEvent keptPeerSettings{RT_PEER_SETTINGS};
bool peerSettingsKept = false;

// The settings record of an event's data area.
ZarnSettings recordOf(const StationEvent &ev)
{
    ZarnSettings s;
    std::memcpy(&s, ev.data, sizeof s);
    return s;
}

// The run is stopped before the flow is let go, so that a report of both
// lets no character of it through.
void doEffects(unsigned effects, const StationEvent &ev)
{
    const uint8_t p = ev.p1;
    if ((effects & FX_BREAKIN_STOPS_RUN) && (p & ZARN_ST_BREAKIN))
        stopMessageRun();
    if (effects & FX_PEER_FLOW)
        link_setRemoteXoff(p & ZARN_ST_XOFF);
    const bool echo = effects & FX_PADDLE_ECHO;
    if (effects & (FX_OWN_SETTINGS | FX_NO_TRANSMITTER))
        loadKeyerSettings(zarnf.zarnState, {(effects & FX_OWN_SETTINGS) != 0, echo});
    if (effects & FX_PEER_SETTINGS_FORGOTTEN)
        peerSettingsKept = false;
    if (effects & (FX_PEER_SETTINGS | FX_PEER_NO_TRANSMITTER)) {
        loadKeyerSettings(recordOf(ev), {(effects & FX_PEER_SETTINGS) != 0, echo});
        keptPeerSettings = ev;
        peerSettingsKept = true;
    }
    if (effects & FX_PEER_FEATURES)
        peerfeatures_heard(p);
    const bool echoAgain = (effects & FX_PADDLE_ECHO_AGAIN) && peerfeatures_timedPaddles();
    if ((echoAgain || (effects & FX_PEER_SETTINGS_AGAIN)) && peerSettingsKept)
        route_do(keptPeerSettings); // the table decides again how it loads
    if (effects & FX_TUNE_PAUSE_OFF)
        act_releaseTuneAndPause();
    if (effects & FX_VERSION_ASKED)
        peerVersionAsked();
    if (effects & FX_GREETING_LATER)
        clock_arm(&greetingTimer, GREETING_SETTLE_US, [] { route_do(event(RT_GREETING_SPEED)); });
    if (effects & FX_STATUS_FORGOTTEN)
        peerflow_forget();
    if (effects & FX_NOT_THE_SERVER)
        peerLog("\r\nprocessIPpacket: client/server mismatch");
}

// The local keyer's revision for the peer: 255 for a keyer that is not open
// or went away since its Open.
uint8_t keyerVersion()
{
    return keyer_isOpen() ? g_zarnVersion.load() : uint8_t{NO_KEYER_VERSION};
}

// A packet's p1 from what its row says it carries.
uint8_t paramValue(RouteParam param, uint8_t p)
{
    switch (param) {
    case PARAM_EVENT: return p;
    case PARAM_FEATURES: return FEATURE_TIMED_PADDLES;
    case PARAM_PADDLE_STATE: return route_paddleState(p);
    case PARAM_PAUSE_STATE: return g_Pause;
    case PARAM_POT_SPEED: return g_zarnSpeedPot;
    case PARAM_KEYER_VERSION: return keyerVersion();
    case PARAM_NO_KEYER: return NO_KEYER_VERSION;
    default: return 0;
    }
}

// The packet an event of the peer brought, or that carries the event's
// data area: its p1 and data.
LinkPacket packetOf(uint8_t cmd, const StationEvent &ev)
{
    LinkPacket pkt = linkpacket_make(cmd, ev.p1);
    std::copy(ev.data, ev.data + LINK_DATA_SIZE, pkt.data);
    return pkt;
}

void sendOne(const RouteSend &s, const StationEvent &ev)
{
    const PeerPort &peer = *ports().peer;
    const uint8_t p = ev.p1;
    switch (s.param) {
    case PARAM_REMOTE_SETTINGS: peer.send(linkpacket_settings(remoteSideSettings())); break;
    case PARAM_TIMED_PADDLES: {
        const PaddleChange change{ev.at, route_paddleState(p)};
        peer.send(linkpacket_paddles(&change, 1));
        break;
    }
    case PARAM_PLAYOUT: peer.send(packetOf(s.cmd, ev)); break;
    case PARAM_STATUS:
    case PARAM_STATUS_CHANGE:
        peerflow_status(s.param == PARAM_STATUS_CHANGE,
                        [&](uint8_t status) { peer.send(linkpacket_make(s.cmd, status)); });
        break;
    default: peer.send(linkpacket_make(s.cmd, paramValue(s.param, p))); break;
    }
}

void doSends(const RouteSend *sends, const StationEvent &ev)
{
    for (const RouteSend *s = sends; s != sends + ROUTE_MOST_SENDS && s->cmd; ++s)
        sendOne(*s, ev);
}

void doShows(unsigned what, const StationEvent &ev)
{
    const StationView *view = ports().view;
    const uint8_t p = ev.p1;
    if (what & SHOW_MARKS)
        view_statusMarks(view, p);
    if (what & SHOW_ECHO)
        view_echo(view, p);
    if (what & SHOW_SPEED)
        view_speed(view, p);
    if (what & SHOW_PADDLES)
        view_paddles(view, p);
    if (what & SHOW_PLAYOUT)
        view_playout(view, linkpacket_playoutOf(packetOf(PKT_PLAYOUT, ev)));
}

// The peer's timed changes, played from when they arrived.
void playPeerPaddles(const StationEvent &ev)
{
    PaddleChange changes[PADDLES_PER_PACKET];
    const int n = linkpacket_paddlesOf(packetOf(PKT_PADDLES, ev), changes);
    playout_take(changes, n, ev.at);
}

// A backspace of a stream: its newest unit in the backlog, else the
// keyer's; one that lets an output go stays (ZARN_ERR_KEPT).
int takeBack(BacklogStream stream)
{
    switch (backlog_backspace(stream)) {
    case BACKLOG_TAKEN: return ZARN_OK;
    case BACKLOG_KEPT: return ZARN_ERR_KEPT;
    case BACKLOG_NONE: break;
    }
    return ports().keyer->backspace();
}

int doKeyer(RouteKeyer keyer, const StationEvent &ev)
{
    const KeyerPort &k = *ports().keyer;
    const uint8_t p = ev.p1;
    switch (keyer) {
    case KEYER_QUEUE: return backlog_put(BACKLOG_OWN, p);
    case KEYER_QUEUE_PEER: return backlog_put(BACKLOG_PEER, p);
    case KEYER_BACKSPACE: return takeBack(BACKLOG_OWN);
    case KEYER_BACKSPACE_PEER: return takeBack(BACKLOG_PEER);
    case KEYER_WPM: g_keyerSpeed = p; return k.wpm(p);
    case KEYER_RELEASE: return releaseKeyer();
    case KEYER_KEY: return k.key(p);
    case KEYER_PAUSE: return k.pause(p);
    case KEYER_DIRECTKEY: keyerEvents_softPaddle(p); return k.directKey(p);
    case KEYER_PLAYOUT: keyerEvents_softPaddle(1); playPeerPaddles(ev); return 0;
    default: return 0;
    }
}

} // namespace

Route route(RouteEvent ev, const RouteState &s)
{
    switch (ev) {
    case RT_KEY_BYTE: return operatorAction(s, P(PKT_CHAR), KEYER_QUEUE, ALSO_LOCAL);
    case RT_BACKSPACE: return operatorAction(s, Z(PKT_BACKSPACE), KEYER_BACKSPACE, ONLY_UNLINKED);
    case RT_SPEED: return operatorAction(s, P(PKT_WPM), KEYER_WPM, ALSO_LOCAL);
    case RT_CLEAR: return clear(s);
    case RT_TUNE: return operatorAction(s, P(PKT_KEY), KEYER_KEY, ONLY_UNLINKED);
    case RT_PAUSE: return pause(s);
    case RT_KEYER_GONE: return keyerGone(s);
    case RT_KEYER_BACK: return keyerBack(s);
    case RT_KEYER_STATUS: return keyerStatus(s);
    case RT_KEYER_SPEEDPOT: return keyerSpeedPot(s);
    case RT_KEYER_ECHO: return keyerEcho(s);
    case RT_KEYER_PADDLES: return keyerPaddles(s);
    // What the peer sends acts on this station's keyer in any role.
    case RT_PEER_CHAR: return only(KEYER_QUEUE_PEER);
    case RT_PEER_WPM: return only(KEYER_WPM);
    case RT_PEER_CLEAR: return only(KEYER_RELEASE);
    case RT_PEER_PAUSE: return only(KEYER_PAUSE);
    case RT_PEER_KEY: return only(KEYER_KEY);
    case RT_PEER_BACKSPACE: return only(KEYER_BACKSPACE_PEER);
    case RT_PEER_DIRECTKEY: return only(KEYER_DIRECTKEY);
    case RT_PEER_ECHO: return shows(SHOW_ECHO);
    // The peer keyer's flow stop holds this station's typing and messages;
    // a break-in ends a running message.
    case RT_PEER_STATUS: return {FX_BREAKIN_STOPS_RUN | FX_PEER_FLOW, {}, SHOW_MARKS, KEYER_NONE};
    case RT_PEER_PING: return sends(P(PKT_PINGREPLY));
    case RT_PEER_GETVERSION: return versionRequest(s);
    case RT_PEER_SETTINGS: return peerSettings(s);
    case RT_PEER_FEATURES: return peerFeatures(s);
    case RT_PEER_PADDLES: return only(KEYER_PLAYOUT);
    case RT_PEER_PLAYOUT: return shows(SHOW_PLAYOUT);
    case RT_SETTINGS: return settings(s);
    case RT_CONNECTED: return connected(s);
    case RT_GREETING_SPEED: return greetingSpeed(s);
    case RT_FLOW_CHANGED: return flowChanged(s);
    case RT_LINK_DOWN: return linkDown(s);
    case RT_PLAYOUT_CHANGED: return playoutChanged(s);
    case RT_WORD_SPACE: return wordSpace(s);
    }
    return NOTHING;
}

RouteState route_now()
{
    const int netCfg = config_snapshot()->netCfg;
    const bool letters = (netCfg & NETCFG_LETTER_PADDLE) || g_keyerLettersOnly;
    return {g_Connected.load() != 0,         stationRoleOf(netCfg),          letters,
            (netCfg & NETCFG_MODE_MASK) != 0, (netCfg & NETCFG_SERVER) != 0, g_potLock != 0,
            peerfeatures_timedPaddles()};
}

StationEvent event(RouteEvent kind, uint8_t p1)
{
    StationEvent ev{kind};
    ev.p1 = p1;
    return ev;
}

StationEvent event_ofPlayout(const PlayoutFigures &f) { return event_ofPacket(RT_PLAYOUT_CHANGED, linkpacket_playout(f)); }

StationEvent event_ofPacket(RouteEvent kind, const LinkPacket &pkt)
{
    StationEvent ev = event(kind, pkt.p1);
    ev.p2 = pkt.p2;
    std::copy(std::begin(pkt.data), std::end(pkt.data), ev.data);
    ev.dataLength = LINK_DATA_SIZE;
    return ev;
}

int route_do(const StationEvent &ev)
{
    const Route r = route(ev.kind, route_now());
    doEffects(r.effects, ev);
    doSends(r.send, ev);
    doShows(r.show, ev);
    return doKeyer(r.keyer, ev);
}

bool route_gateOpen(const RouteState &s) { return !s.connected || s.role == ROLE_CONTROLPOINT; }

bool route_textKeysThePeer(const RouteState &s) { return s.connected && s.role == ROLE_CONTROLPOINT; }

PeerSilence route_silence(const RouteState &s)
{
    switch (s.role) {
    case ROLE_REMOTESIDE: return PEER_SILENCE_HEARD;
    case ROLE_CONTROLPOINT: return PEER_SILENCE_REPLIES;
    default: return PEER_SILENCE_NONE;
    }
}

uint8_t route_paddleState(uint8_t bits) { return bits & 0x03; }
