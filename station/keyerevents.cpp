// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer event handler: the one place where the local keyer's status,
// speed-pot, echo and paddle reports enter the station. The routing table
// (routing.h) decides by the link state and the station role whether an
// event shows, acts, goes to the peer or is dropped; the keyer's pushbuttons
// start stored messages.
//
// Not every keyer reports its paddles' states (some never do, older ones
// are not asked). One that echoes a paddle sign without having reported a
// paddle state since it was attached does not: the connect log says so
// once, and from then on its paddles key the peer by the letters they make,
// as with Letter Paddle (g_keyerLettersOnly). The echo of a sign the peer
// keyed on the software paddle says nothing of the paddles' reports: once
// the peer used it, no echo counts.
//
// Thread context: the keyer's receive thread, which reads no further byte
// until the handler returns. What it shows goes through the view
// (display.h), which may run it on the main thread while this thread waits.
#include "keyerevents.h"

#include "actions.h"
#include "appstate.h"
#include "config.h"
#include "display.h"
#include "keyer/zarnmgr.h"
#include "keyerheal.h"
#include "keyerstate.h"
#include "msgsender.h"
#include "ports.h"
#include "playout.h"
#include "routing.h"
#include "wordspace.h"

#include <cstring>

namespace {

// A pushbutton report of a Zarn2: the first button held marks its message
// button "X" and starts its message; no button held restores the captions.
void pushbuttons(int bits)
{
    struct Button {
        int bit;
        int number;
        const char *msg;
    };
    const std::shared_ptr<const StationConfig> cfg = config_snapshot();
    const Button buttons[] = {
        {0x01, 1, cfg->msg1Buf},
        {0x02, 2, cfg->msg2Buf},
        {0x04, 3, cfg->msg3Buf},
        {0x10, 4, cfg->msg4Buf},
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

void onStatus(int bits)
{
    g_zarnStatus = static_cast<uint8_t>(bits);
    playout_keyerStatus(static_cast<uint8_t>(bits));
    if (act_gateOpen() && g_isZarn2 && (bits & ZARN_ST_BUTTONS))
        pushbuttons(bits);
    else
        route_do(event(RT_KEYER_STATUS, static_cast<uint8_t>(bits)));
}

std::atomic<bool> paddleStateSeen{false}; // the keyer reported a paddle state since it was attached
std::atomic<bool> softPaddleUsed{false};  // the peer keyed on the software paddle since then: its signs echo too

// An echo that can only be of a paddle sign: the keyer echoes its paddles
// and not the text it keys.
bool echoOfPaddles()
{
    const uint8_t mode = config_snapshot()->zarnState.modereg;
    return (mode & MODE_PADDLE_ECHO) && !(mode & MODE_SERIAL_ECHO);
}

void onEcho(int ch)
{
    if (echoOfPaddles() && !paddleStateSeen && !softPaddleUsed && !g_keyerLettersOnly.exchange(1))
        show_logLine("\r\nThe keyer reports no paddle states: its paddles key the peer by the letters they make");
    route_do(event(RT_KEYER_ECHO, static_cast<uint8_t>(ch)));
    wordspace_echoed(static_cast<uint8_t>(ch));
}

// A paddle change counts from when its report was read, before anything
// else is done with it.
void onPaddles(int bits)
{
    const int64_t at = ports().clock->now();
    paddleStateSeen = true;
    act_paddles(static_cast<uint8_t>(bits), at);
}

void onSpeedPot(int wpm)
{
    g_zarnSpeedPot = static_cast<uint8_t>(wpm);
    if (g_potLock)
        route_do(event(RT_KEYER_SPEEDPOT, static_cast<uint8_t>(wpm)));
}

// The keyer went away (pulled out, powered off, reset): the operator reads
// why in the connect log, and the station waits for it to come back
// (keyerheal.h).
void onLineGone(int err) { keyerheal_lost(err ? std::strerror(err) : "the device hung up"); }

} // namespace

void keyerEvent(int lCmd, int lParam)
{
    const int v = lParam & 0xFF;
    switch (lCmd) {
    case ZARN_EV_STATUS: onStatus(v); break;
    case ZARN_EV_SPEEDPOT: onSpeedPot(v); break;
    case ZARN_EV_ECHO: onEcho(v); break;
    case ZARN_EV_PADDLE: onPaddles(v); break;
    case ZARN_EV_LINEGONE: onLineGone(lParam); break;
    default: break;
    }
}

void keyerEvents_attached()
{
    paddleStateSeen = false;
    softPaddleUsed = false;
    g_keyerLettersOnly = 0;
}

void keyerEvents_softPaddle(uint8_t state)
{
    if (state != 0)
        softPaddleUsed = true;
}
