// SPDX-License-Identifier: GPL-3.0-or-later
// Where each operator action goes.
#include "actions.h"

#include "appstate.h"
#include "config.h"
#include "keyer/zarnmgr.h"
#include "link/linkstate.h"
#include "link/packet.h"
#include "msgsender.h"

namespace {

bool connected() { return g_Connected.load(); }

void toPeer(uint8_t cmd, uint8_t p1) { sendPacket(cmd, p1, 0, nullptr); }

} // namespace

bool act_gateOpen() { return operatorGateOpen(); }

void act_sendByte(uint8_t ch)
{
    if (connected())
        toPeer(PKT_CHAR, ch);
    zarn_char(ch);
}

void act_backspace()
{
    if (connected())
        toPeer(PKT_BACKSPACE, 0);
    else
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
    const bool linked = connected();
    if (linked)
        toPeer(PKT_CLEARBUF, 0);
    zarn_clearbuf();
    if (linked) {
        toPeer(PKT_PAUSE, 0);
        toPeer(PKT_KEY, 0);
    } else {
        zarn_pause(0);
        zarn_key(0);
    }
}

void act_tune(uint8_t on)
{
    if (connected())
        toPeer(PKT_KEY, on);
    else
        zarn_key(on);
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
    if (!connected() || (g_netCfg & NETCFG_LETTER_PADDLE))
        return false;
    toPeer(PKT_DIRECTKEY, state);
    return true;
}
