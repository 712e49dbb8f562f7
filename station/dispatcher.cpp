// SPDX-License-Identifier: GPL-3.0-or-later
// Received packets, and the settings push.
#include "dispatcher.h"

#include "appstate.h"
#include "config.h"
#include "display.h"
#include "keyer/zarnmgr.h"
#include "link/linkstate.h"
#include "peerlog.h"
#include "routing.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

enum : uint8_t { NO_KEYER_VERSION = 255 };

using Clock = std::chrono::steady_clock;

// Refusals closer together than this are one burst, logged once.
constexpr auto REFUSAL_BURST_GAP = std::chrono::seconds(2);

long refusedPeerBytes = 0;      // bytes from the peer that the keyer refused as not text
Clock::time_point lastRefusal;  // when the last of them came

bool versionAsked = false; // a PKT_GETVERSION waits for its answer

void answerVersionRequest()
{
    if (!(zarnf.netCfg & NETCFG_SERVER)) {
        peerLog("\r\nprocessIPpacket: client/server mismatch");
        return;
    }
    // A keyer that went away since its Open answers as no keyer.
    const bool keyer = g_zarnIsOpen && zarn_getstatus() >= 0;
    sendPacket(linkpacket_make(PKT_VERSION, keyer ? g_zarnVersion.load() : uint8_t{NO_KEYER_VERSION}));
}

void peerVersion(uint8_t version)
{
    if (version == NO_KEYER_VERSION && !versionAsked)
        show_remoteKeyer("Remote Zarn Closed");
    else
        show_remoteKeyer("Remote Zarn Ver:" + std::to_string(version));
    versionAsked = false;
}

// A byte the peer sent as text. One that is not text (a control character
// would act on the keyer at once) is refused by the keyer, counted, and
// logged once for each burst of them.
void peerChar(uint8_t ch)
{
    if (route_do(RT_PEER_CHAR, ch) != ZARN_ERR_NOTTEXT)
        return;
    ++refusedPeerBytes;
    const Clock::time_point now = Clock::now();
    const bool newBurst = refusedPeerBytes == 1 || now - lastRefusal > REFUSAL_BURST_GAP;
    lastRefusal = now;
    if (!newBurst)
        return;
    char line[96];
    std::snprintf(line, sizeof line, "\r\nRefused from the peer: byte 0x%02X is not text (%ld refused so far)", ch,
                  refusedPeerBytes);
    show_logLine(line);
}

// Keyer outputs that a station without the transmitter must not drive: PTT
// and both keying outputs.
constexpr uint8_t NO_TRANSMITTER_PINS = 0xFF & ~(PIN_PTT | PIN_KEY1 | PIN_KEY2);

// A control point: the role, with the network on (a station on its own keys
// its transmitter whatever role it has set).
bool keepsOffTheTransmitter() { return (zarnf.netCfg & NETCFG_MODE_MASK) && stationRole() == ROLE_CONTROLPOINT; }

void loadOwnKeyer(ZarnSettings s, uint8_t pinMask)
{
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
    s.modereg = modeRegForRole(s.modereg, ROLE_REMOTESIDE);
    return s;
}

// The peer's settings record, for this station's keyer.
void peerSettings(const LinkPacket &pkt)
{
    const ZarnSettings s = linkpacket_settingsOf(pkt);
    loadKeyerSettings(&s);
}

} // namespace

void processIPpacket(const LinkPacket *pkt)
{
    if (pkt->sync != PKT_SYNC) {
        ++g_IPerrors;
        return;
    }
    switch (pkt->cmd) {
    case PKT_GETVERSION: answerVersionRequest(); break;
    case PKT_CHAR: peerChar(pkt->p1); break;
    case PKT_SETTINGS: peerSettings(*pkt); break;
    case PKT_WPM: route_do(RT_PEER_WPM, pkt->p1); break;
    case PKT_PING: route_do(RT_PEER_PING, pkt->p1); break;
    case PKT_CLEARBUF: route_do(RT_PEER_CLEAR, pkt->p1); break;
    case PKT_PAUSE: route_do(RT_PEER_PAUSE, pkt->p1); break;
    case PKT_KEY: route_do(RT_PEER_KEY, pkt->p1); break;
    case PKT_BACKSPACE: route_do(RT_PEER_BACKSPACE, pkt->p1); break;
    case PKT_VERSION: peerVersion(pkt->p1); break;
    case PKT_ECHO: route_do(RT_PEER_ECHO, pkt->p1); break;
    case PKT_STATUS: route_do(RT_PEER_STATUS, pkt->p1); break;
    case PKT_DIRECTKEY: route_do(RT_PEER_DIRECTKEY, pkt->p1); break;
    default: break; // codes without a meaning are ignored
    }
}

void loadKeyerSettings(const ZarnSettings *s)
{
    loadOwnKeyer(*s, keepsOffTheTransmitter() ? NO_TRANSMITTER_PINS : 0xFF);
}

void askPeerVersion()
{
    versionAsked = true;
    sendPacket(linkpacket_make(PKT_GETVERSION));
}

void loadKeyerSettingsWithoutTransmitter(const ZarnSettings *s) { loadOwnKeyer(*s, NO_TRANSMITTER_PINS); }

void sendRemoteSideSettings()
{
    const ZarnSettings remote = settingsForRemoteSide();
    sendPacket(linkpacket_settings(remote));
}

void update_defaults() { route_do(RT_SETTINGS, 0); }
