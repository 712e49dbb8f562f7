// SPDX-License-Identifier: GPL-3.0-or-later
// The operator's actions, through the routing table.
#include "actions.h"

#include "appstate.h"
#include "backlog.h"
#include "display.h"
#include "keyedtext.h"
#include "keyer/zarnmgr.h"
#include "msgsender.h"
#include "ports.h"
#include "routing.h"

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

std::string act_keyByte(uint8_t ch)
{
    route_do(event(RT_KEY_BYTE, ch));
    return keyed_add(ch);
}

void act_typed(uint8_t ch)
{
    if (!act_gateOpen())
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
    if (activeMsg == 0 && act_gateOpen())
        startMessageRun(number, msgBuf);
}

void act_paddles(uint8_t bits, int64_t atUs)
{
    StationEvent ev = event(RT_KEYER_PADDLES, bits);
    ev.at = atUs;
    route_do(ev);
}

void act_keyerGone() { route_do(event(RT_KEYER_GONE)); }
