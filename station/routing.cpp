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
#include "peerflow.h"
#include "release.h"

namespace {

constexpr RouteSend P(uint8_t cmd) { return {cmd, true}; }  // the event's parameter as p1
constexpr RouteSend Z(uint8_t cmd) { return {cmd, false}; } // p1 0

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

// The keyer's status: shown while the link is down; a station that keys for
// its peer reports it there; a control point shows the peer's status instead.
Route keyerStatus(const RouteState &s)
{
    if (!s.connected)
        return {FX_BREAKIN_STOPS_RUN, {}, SHOW_MARKS, KEYER_NONE};
    return s.role == ROLE_CONTROLPOINT ? NOTHING : Route{FX_RELAY_STATUS, {}, 0, KEYER_NONE};
}

// The local keyer's paddles key the peer's keyer, unless "Letter Paddle"
// keeps them local.
Route keyerPaddles(const RouteState &s)
{
    if (!s.connected || s.letterPaddle)
        return NOTHING;
    return sends(P(PKT_DIRECTKEY), KEYER_NONE, SHOW_PADDLES);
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
// the peer's).
Route keyerGone(const RouteState &s)
{
    if (!s.connected || s.role == ROLE_REMOTESIDE)
        return NOTHING;
    return {0, {Z(PKT_DIRECTKEY), Z(PKT_KEY)}, 0, KEYER_NONE};
}

// The configured settings: this keyer's own while the link is down; while
// connected a control point also sends its remote side theirs, and a
// converse station, whose peer may key the transmitter too, loads its own
// without PTT and the key outputs.
Route settings(const RouteState &s)
{
    if (!s.connected)
        return does(FX_OWN_SETTINGS);
    switch (s.role) {
    case ROLE_CONTROLPOINT: return does(FX_OWN_SETTINGS | FX_REMOTE_SETTINGS);
    case ROLE_REMOTESIDE: return does(FX_OWN_SETTINGS);
    default: return does(FX_NO_TRANSMITTER);
    }
}

// The link's end: at a control point, Tune and Pause drove the peer's keyer
// and now read as its own keyer is, off. The row holds whether or not the
// link already reads as down.
Route linkDown(const RouteState &s) { return s.role == ROLE_CONTROLPOINT ? does(FX_TUNE_PAUSE_OFF) : NOTHING; }

void showPaddles(uint8_t bits)
{
    char text[3] = "  ";
    if (bits & 0x02)
        text[0] = 'L';
    if (bits & 0x01)
        text[1] = 'R';
    show_paddles(text);
}

// The run is stopped before the flow is let go, so that a report of both
// lets no character of it through.
void doEffects(unsigned effects, uint8_t p)
{
    if ((effects & FX_BREAKIN_STOPS_RUN) && (p & ZARN_ST_BREAKIN))
        stopMessageRun();
    if (effects & FX_PEER_FLOW)
        link_setRemoteXoff(p & ZARN_ST_XOFF);
    if (effects & FX_RELAY_STATUS)
        peerflow_keyerStatus(p);
    if (effects & FX_OWN_SETTINGS)
        loadKeyerSettings(&zarnf.zarnState);
    if (effects & FX_NO_TRANSMITTER)
        loadKeyerSettingsWithoutTransmitter(&zarnf.zarnState);
    if (effects & FX_REMOTE_SETTINGS)
        sendRemoteSideSettings();
    if (effects & FX_TUNE_PAUSE_OFF)
        act_releaseTuneAndPause();
}

void doShows(unsigned what, uint8_t p)
{
    if (what & SHOW_MARKS)
        show_statusMarks(p);
    if (what & SHOW_ECHO)
        show_echo(p);
    if (what & SHOW_SPEED)
        show_speed(p);
    if (what & SHOW_PADDLES)
        showPaddles(p);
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
    return zarn_backspace();
}

int doKeyer(RouteKeyer keyer, uint8_t p)
{
    switch (keyer) {
    case KEYER_QUEUE: return backlog_put(BACKLOG_OWN, p);
    case KEYER_QUEUE_PEER: return backlog_put(BACKLOG_PEER, p);
    case KEYER_BACKSPACE: return takeBack(BACKLOG_OWN);
    case KEYER_BACKSPACE_PEER: return takeBack(BACKLOG_PEER);
    case KEYER_WPM: return zarn_wpm(p);
    case KEYER_RELEASE: return releaseKeyer();
    case KEYER_KEY: return zarn_key(p);
    case KEYER_PAUSE: return zarn_pause(p);
    case KEYER_DIRECTKEY: return zarn_directkey(p);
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
    case RT_SETTINGS: return settings(s);
    case RT_LINK_DOWN: return linkDown(s);
    }
    return NOTHING;
}

RouteState route_now()
{
    const int netCfg = config_snapshot()->netCfg;
    const bool letters = (netCfg & NETCFG_LETTER_PADDLE) || g_keyerLettersOnly;
    return {g_Connected.load() != 0, stationRoleOf(netCfg), letters};
}

int route_do(RouteEvent ev, uint8_t p)
{
    const Route r = route(ev, route_now());
    doEffects(r.effects, p);
    for (const RouteSend &send : r.send) {
        if (send.cmd == 0)
            break;
        const uint8_t value = ev == RT_KEYER_PADDLES ? route_paddleState(p) : p;
        sendPacket(linkpacket_make(send.cmd, send.withParam ? value : uint8_t{0}));
    }
    doShows(r.show, p);
    return doKeyer(r.keyer, p);
}

bool route_gateOpen(const RouteState &s) { return !s.connected || s.role == ROLE_CONTROLPOINT; }

PeerSilence route_silence(const RouteState &s)
{
    switch (s.role) {
    case ROLE_REMOTESIDE: return PEER_SILENCE_HEARD;
    case ROLE_CONTROLPOINT: return PEER_SILENCE_REPLIES;
    default: return PEER_SILENCE_NONE;
    }
}

uint8_t route_paddleState(uint8_t bits)
{
    if (bits & 0x01)
        return 1;
    return bits & 0x02 ? 2 : 0;
}
