// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer event handler: the one place where the local keyer's status,
// speed-pot, echo and paddle reports enter the station. By the link state and
// the station role it shows an event, acts on it, relays it to the peer, or
// drops it; the keyer's pushbuttons start stored messages.
//
// Thread context: the keyer's receive thread, which reads no further byte
// until the handler returns. Window updates go through the dialog layer,
// which runs them on the main thread while the receive thread waits.
#include "keyerevents.h"

#include "actions.h"
#include "appstate.h"
#include "config.h"
#include "display.h"
#include "keyer/zarnmgr.h"
#include "link/packet.h"
#include "msgsender.h"
#include "peerflow.h"

#include <cstring>

namespace {

bool isControlPoint() { return stationRole() == ROLE_CONTROLPOINT; }
bool isRemoteSide() { return stationRole() == ROLE_REMOTESIDE; }

// A pushbutton report of a Zarn2: the first button held marks its message
// button "X" and starts its message; no button held restores the captions.
void pushbuttons(int bits)
{
    struct Button {
        int bit;
        int number;
        const char *msg;
    };
    const Button buttons[] = {
        {0x01, 1, zarnf.msg1Buf},
        {0x02, 2, zarnf.msg2Buf},
        {0x04, 3, zarnf.msg3Buf},
        {0x10, 4, zarnf.msg4Buf},
    };
    for (const Button &b : buttons) {
        if (bits & b.bit) {
            show_pushbutton(b.number, true);
            startMessageRun(1, b.msg);
            return;
        }
    }
    for (const Button &b : buttons)
        show_pushbutton(b.number, false);
}

void showStatusMarks(int bits)
{
    show_busy(bits & ZARN_ST_BUSY);
    show_breakIn(bits & ZARN_ST_BREAKIN);
    show_tune(bits & ZARN_ST_BUTTONS);
    show_wait(bits & ZARN_ST_WAIT);
}

void onStatus(int bits)
{
    g_zarnStatus = static_cast<uint8_t>(bits);
    if (act_gateOpen() && g_isZarn2 && (bits & ZARN_ST_BUTTONS)) {
        pushbuttons(bits);
    } else if (g_Connected) {
        if (!isControlPoint()) // a control point shows the peer's status instead
            peerflow_keyerStatus(static_cast<uint8_t>(bits));
    } else {
        if (bits & ZARN_ST_BREAKIN)
            stopMessageRun();
        showStatusMarks(bits);
    }
}

void applySpeed(int wpm)
{
    show_speed(static_cast<unsigned>(wpm));
    zarn_wpm(static_cast<uint8_t>(wpm));
}

void onSpeedPot(int wpm)
{
    g_zarnSpeedPot = static_cast<uint8_t>(wpm);
    if (!g_potLock)
        return;
    if (!g_Connected) {
        applySpeed(wpm);
    } else if (isControlPoint()) {
        sendPacket(PKT_WPM, static_cast<uint8_t>(wpm), 0, nullptr);
        applySpeed(wpm);
    } else if (!isRemoteSide()) {
        applySpeed(wpm);
    }
}

void onEcho(int ch)
{
    const auto c = static_cast<uint8_t>(ch);
    if (!g_Connected) {
        show_echo(c);
    } else if (isControlPoint()) {
        // What a control point's keyer echoes was keyed on its paddles.
        // Without "Letter Paddle" the paddle states already key the peer,
        // and the letter as well would key each sign twice.
        if (g_netCfg & NETCFG_LETTER_PADDLE)
            sendPacket(PKT_CHAR, c, 0, nullptr);
    } else if (isRemoteSide()) {
        sendPacket(PKT_ECHO, c, 0, nullptr);
    } else {
        sendPacket(PKT_CHAR, c, 0, nullptr);
        show_echo(c);
    }
}

void onPaddle(int bits)
{
    char sbuf[3] = "  ";
    uint8_t pdlbits = 0;
    if (bits & 0x02) {
        sbuf[0] = 'L';
        pdlbits = 2;
    }
    if (bits & 0x01) {
        sbuf[1] = 'R';
        pdlbits = 1;
    }
    if (act_paddles(pdlbits))
        show_paddles(sbuf);
}

// The keyer went away (pulled out, powered off): the operator reads why in
// the connect log, and the station treats the keyer as closed until Close.
// A peer that sends text to it hears that it is gone.
void onLineGone(int err)
{
    const std::string why = err ? std::strerror(err) : "the device hung up";
    show_logLine("\r\nLocal Zarn lost: " + zarn_linePath() + ": " + why);
    show_localKeyer("Local Zarn Closed");
    act_keyerGone();
    peerflow_keyerGone();
}

} // namespace

void keyerEvent(int lCmd, int lParam)
{
    const int v = lParam & 0xFF;
    switch (lCmd) {
    case ZARN_EV_STATUS: onStatus(v); break;
    case ZARN_EV_SPEEDPOT: onSpeedPot(v); break;
    case ZARN_EV_ECHO: onEcho(v); break;
    case ZARN_EV_PADDLE: onPaddle(v); break;
    case ZARN_EV_LINEGONE: onLineGone(lParam); break;
    default: break;
    }
}
