// SPDX-License-Identifier: GPL-3.0-or-later
// The operator's actions, through the routing table.
#include "actions.h"

#include "appstate.h"
#include "backlog.h"
#include "dispatcher.h"
#include "display.h"
#include "keyedtext.h"
#include "keyerstate.h"
#include "keyer/zarnmgr.h"
#include "msgsender.h"
#include "ports.h"
#include "routing.h"

#include <atomic>

namespace {

enum { CHAR_BACKSPACE = 8 };

} // namespace

// Tune and Pause read off, in the station and on their buttons.
void act_tuneAndPauseReadOff()
{
    g_Tune = 0;
    g_Pause = 0;
    show_tuneButton(false);
    show_pauseButton(false);
}

bool act_gateOpen() { return route_gateOpen(route_now()); }

namespace {

std::atomic<bool> awayTold{false}; // the keyer being away was told in the connect log

// The keyer that text keyed now would go to: the peer's at a connected
// control point, else this station's own. A keyer away from the line (gone
// and waited for, or being attached) keys nothing, and text for it is not
// kept for its return: the operator is told once each time it goes.
bool refusedForAKeyerAway()
{
    const bool peers = route_textKeysThePeer(route_now());
    const bool away = peers ? dispatcher_peerKeyerAway() : keyer_isGone() || keyer_state() == KEYER_OPENING;
    if (!away) {
        awayTold = false;
        return false;
    }
    if (!awayTold.exchange(true))
        show_logLine(peers ? "\r\nNot keyed: the remote side's keyer is away, and nothing is kept for it"
                           : "\r\nNot keyed: the keyer is away, and nothing is kept for it");
    return true;
}

} // namespace

std::string act_keyByte(uint8_t ch)
{
    route_do(event(RT_KEY_BYTE, ch));
    return keyed_add(ch);
}

void act_typed(uint8_t ch)
{
    if (!act_gateOpen() || refusedForAKeyerAway())
        return;
    ch = keyCase(ch);
    if (ch == CHAR_BACKSPACE) {
        act_backspace();
        return;
    }
    if (!zarn_isChar(ch) || zarn_xoff_ip() != 0)
        return;
    if (activeMsg != 0)
        stopMessageRun(); // typing takes over from a running message
    show_sent(act_keyByte(ch));
}

void act_backspace()
{
    const int shown = keyed_takeBack();
    if (shown == 0)
        return;
    route_do(event(RT_BACKSPACE));
    show_unsent(shown);
}

void act_speed(uint8_t wpm) { route_do(event(RT_SPEED, wpm)); }

// The run is stopped first, for good: its stream then has no command half
// sent, and nothing of it can follow the release.
void act_clear()
{
    stopMessageRun();
    act_tuneAndPauseReadOff();
    route_do(event(RT_CLEAR));
    act_ownStreamEnded();
}

void act_ownStreamEnded()
{
    backlog_endStream(BACKLOG_OWN);
    keyed_forget();
    resetMessageParser();
}

// The caption follows what was sent: a key the keyer refused (none is open)
// leaves Tune as it was.
void act_toggleTune()
{
    if (!act_gateOpen())
        return;
    const uint8_t want = g_Tune ? 0 : 1;
    if (route_do(event(RT_TUNE, want)) < 0)
        return;
    g_Tune = want;
    show_tuneButton(want);
}

void act_releaseTuneAndPause()
{
    ports().keyer->key(0);
    ports().keyer->pause(0);
    act_tuneAndPauseReadOff();
}

void act_togglePause()
{
    g_Pause = g_Pause ? 0 : 1;
    show_pauseButton(g_Pause);
    route_do(event(RT_PAUSE, g_Pause));
}

void act_startMessage(int number, const char *msgBuf)
{
    if (activeMsg == 0 && act_gateOpen() && !refusedForAKeyerAway())
        startMessageRun(number, msgBuf);
}

void act_paddles(uint8_t bits, int64_t atUs)
{
    StationEvent ev = event(RT_KEYER_PADDLES, bits);
    ev.at = atUs;
    route_do(ev);
}

void act_keyerGone() { route_do(event(RT_KEYER_GONE)); }
