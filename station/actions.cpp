// SPDX-License-Identifier: GPL-3.0-or-later
// The operator's actions, through the routing table.
#include "actions.h"

#include "appstate.h"
#include "display.h"
#include "keyer/zarnmgr.h"
#include "msgsender.h"
#include "routing.h"

namespace {

enum { CHAR_BACKSPACE = 8 };

} // namespace

bool act_gateOpen() { return route_gateOpen(route_now()); }

void act_keyByte(uint8_t ch)
{
    route_do(RT_KEY_BYTE, ch);
    show_sent(ch);
}

void act_typed(uint8_t ch)
{
    if (!act_gateOpen())
        return;
    ch = keyCase(ch);
    if (ch == CHAR_BACKSPACE) {
        act_backspace();
        show_unsent();
        return;
    }
    if (!zarn_isChar(ch) || zarn_xoff_ip() != 0)
        return;
    if (activeMsg != 0)
        stopMessageRun(); // typing takes over from a running message
    act_keyByte(ch);
}

void act_backspace() { route_do(RT_BACKSPACE, 0); }

void act_speed(uint8_t wpm) { route_do(RT_SPEED, wpm); }

void act_clear() { route_do(RT_CLEAR, 0); }

void act_tune(uint8_t on) { route_do(RT_TUNE, on); }

void act_releaseTuneAndPause()
{
    g_Tune = 0;
    g_Pause = 0;
    zarn_key(0);
    zarn_pause(0);
    show_tuneButton(false);
    show_pauseButton(false);
}

void act_pause(uint8_t on) { route_do(RT_PAUSE, on); }

void act_startMessage(int number, const char *msgBuf)
{
    if (activeMsg == 0 && act_gateOpen())
        startMessageRun(number, msgBuf);
}

void act_paddles(uint8_t bits) { route_do(RT_KEYER_PADDLES, bits); }

void act_keyerGone() { route_do(RT_KEYER_GONE, 0); }
