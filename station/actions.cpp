// SPDX-License-Identifier: GPL-3.0-or-later
// Where each operator action goes.
#include "actions.h"

#include "appstate.h"
#include "backlog.h"
#include "config.h"
#include "display.h"
#include "keyer/zarnmgr.h"
#include "link/linkstate.h"
#include "link/packet.h"
#include "msgsender.h"
#include "release.h"

namespace {

bool connected() { return g_Connected.load(); }

void toPeer(uint8_t cmd, uint8_t p1) { sendPacket(cmd, p1, 0, nullptr); }

} // namespace

bool act_gateOpen() { return operatorGateOpen(); }

void act_sendByte(uint8_t ch)
{
    if (connected())
        toPeer(PKT_CHAR, ch);
    backlog_put(ch);
}

void act_backspace()
{
    if (connected())
        toPeer(PKT_BACKSPACE, 0);
    else if (!backlog_backspace())
        zarn_backspace();
}

void act_speed(uint8_t wpm)
{
    if (connected())
        toPeer(PKT_WPM, wpm);
    zarn_wpm(wpm);
}

void act_clear()
{
    if (connected()) {
        toPeer(PKT_CLEARBUF, 0);
        toPeer(PKT_PAUSE, 0);
        toPeer(PKT_KEY, 0);
    }
    releaseKeyer();
}

void act_tune(uint8_t on)
{
    if (connected())
        toPeer(PKT_KEY, on);
    else
        zarn_key(on);
}

void act_releaseTuneAndPause()
{
    g_Tune = 0;
    g_Pause = 0;
    zarn_key(0);
    zarn_pause(0);
    show_tuneButton(false);
    show_pauseButton(false);
}

void act_pause(uint8_t on)
{
    if (!connected())
        zarn_pause(on);
    else if (stationRole() != ROLE_REMOTESIDE)
        toPeer(PKT_PAUSE, on);
}

void act_startMessage(int number, const char *msgBuf)
{
    if (activeMsg == 0 && act_gateOpen())
        startMessageRun(number, msgBuf);
}

bool act_paddles(uint8_t state)
{
    if (!connected() || (config_snapshot()->netCfg & NETCFG_LETTER_PADDLE))
        return false;
    toPeer(PKT_DIRECTKEY, state);
    return true;
}

void act_keyerGone()
{
    if (!connected() || stationRole() == ROLE_REMOTESIDE)
        return;
    toPeer(PKT_DIRECTKEY, 0);
    toPeer(PKT_KEY, 0);
}
