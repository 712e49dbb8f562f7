// SPDX-License-Identifier: GPL-3.0-or-later
// Received packets, and the settings push.
#include "dispatcher.h"

#include "appstate.h"
#include "config.h"
#include "display.h"
#include "keyer/zarnmgr.h"
#include "link/linkstate.h"
#include "msgsender.h"
#include "netlink.h"
#include "sendbox.h"

#include <string>

namespace {

enum : uint8_t { NO_KEYER_VERSION = 255 };

void answerVersionRequest()
{
    if (!(zarnf.netCfg & NETCFG_SERVER)) {
        connectLog("\r\nprocessIPpacket: client/server mismatch");
        return;
    }
    // A keyer that went away since its Open answers as no keyer.
    const bool keyer = g_zarnIsOpen && zarn_getstatus() >= 0;
    sendPacket(PKT_VERSION, keyer ? g_zarnVersion.load() : uint8_t{NO_KEYER_VERSION}, 0, nullptr);
}

// The peer keyer's status: its flow stop holds this station's typing and
// messages; a break-in ends a running message. The run is stopped before the
// flow is let go, so that a report of both lets no character of it through.
void peerStatus(uint8_t bits)
{
    if (bits & ZARN_ST_BREAKIN)
        stopMessageRun();
    link_setRemoteXoff(bits & ZARN_ST_XOFF);
    show_busy(bits & ZARN_ST_BUSY);
    show_breakIn(bits & ZARN_ST_BREAKIN);
    show_tune(bits & ZARN_ST_BUTTONS);
    show_wait(bits & ZARN_ST_WAIT);
}

// Keyer outputs that a station without the transmitter must not drive: PTT
// and both keying outputs.
constexpr uint8_t NO_TRANSMITTER_PINS = 0xFF & ~(PIN_PTT | PIN_KEY1 | PIN_KEY2);

void loadOwnKeyer(uint8_t pinMask)
{
    ZarnSettings s = zarnf.zarnState;
    s.pincfg &= pinMask;
    zarn_send_defaults(&s);
}

// What a control point's remote side gets: the control point's settings,
// sidetone by "Remote Sidetone" (then not only for the paddles), paddle echo
// off and serial echo on, so that every byte it keys comes back as an echo.
ZarnSettings settingsForRemoteSide()
{
    ZarnSettings s = zarnf.zarnState;
    if (zarnf.netCfg & NETCFG_REMOTE_SIDETONE) {
        s.pincfg |= PIN_SIDETONE;
        s.stconst &= ~STCONST_PADDLE_ONLY;
    } else {
        s.pincfg &= ~PIN_SIDETONE;
    }
    s.modereg = static_cast<uint8_t>((s.modereg & ~MODE_PADDLE_ECHO) | MODE_SERIAL_ECHO);
    return s;
}

} // namespace

void processIPpacket(const LinkPacket *pkt)
{
    if (pkt->sync != PKT_SYNC) {
        ++g_IPerrors;
        return;
    }
    linkHeard();
    switch (pkt->cmd) {
    case PKT_GETVERSION: answerVersionRequest(); break;
    case PKT_CHAR: zarn_char(pkt->p1); break;
    case PKT_SETTINGS: zarn_send_defaults(&pkt->zarnState); break;
    case PKT_WPM: zarn_wpm(pkt->p1); break;
    case PKT_PING: sendPacket(PKT_PINGREPLY, pkt->p1, 0, nullptr); break;
    case PKT_CLEARBUF: zarn_clearbuf(); break;
    case PKT_PAUSE: zarn_pause(pkt->p1); break;
    case PKT_KEY: zarn_key(pkt->p1); break;
    case PKT_BACKSPACE: zarn_backspace(); break;
    case PKT_VERSION: show_remoteKeyer("Remote Zarn Ver:" + std::to_string(pkt->p1)); break;
    case PKT_ECHO: show_echo(pkt->p1); break;
    case PKT_STATUS: peerStatus(pkt->p1); break;
    case PKT_PINGREPLY:
        show_heartbeat(!(pkt->p1 & 0x01));
        linkPingReplied(pkt->p1);
        break;
    case PKT_DIRECTKEY: zarn_directkey(pkt->p1); break;
    default: break; // codes without a meaning are ignored
    }
}

void update_defaults()
{
    if (!g_Connected) {
        zarn_send_defaults(&zarnf.zarnState);
        return;
    }
    switch (stationRole()) {
    case ROLE_CONTROLPOINT: {
        loadOwnKeyer(NO_TRANSMITTER_PINS);
        const ZarnSettings remote = settingsForRemoteSide();
        sendPacket(PKT_SETTINGS, 0, 0, &remote);
        break;
    }
    case ROLE_REMOTESIDE: zarn_send_defaults(&zarnf.zarnState); break;
    default: loadOwnKeyer(NO_TRANSMITTER_PINS); break;
    }
}
