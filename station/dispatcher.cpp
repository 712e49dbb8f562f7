// SPDX-License-Identifier: GPL-3.0-or-later
// Received packets, and the settings push.
#include "dispatcher.h"

#include "appstate.h"
#include "clock.h"
#include "config.h"
#include "display.h"
#include "keyer/zarnmgr.h"
#include "link/linkstate.h"
#include "msgsender.h"
#include "peerlog.h"
#include "ports.h"
#include "routing.h"

#include <atomic>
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
std::atomic<bool> peerKeyerAway{false}; // the peer said unasked that its keyer went away

// A version from the peer. An unasked 255 says that its keyer went away: a
// message run of this station, which would wait for that keyer and go on
// when it comes back, ends. (An answer of 255 is a peer that has no keyer
// at all, as one with no local port, which takes text as ever.)
void peerVersion(uint8_t version)
{
    peerKeyerAway = version == NO_KEYER_VERSION && !versionAsked;
    if (peerKeyerAway)
        stopMessageRun();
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
    if (route_do(event(RT_PEER_CHAR, ch)) != ZARN_ERR_NOTTEXT)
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

// Paddle changes with their times: when they arrived counts for their
// playout.
void peerPaddles(const LinkPacket &pkt)
{
    StationEvent ev = event_ofPacket(RT_PEER_PADDLES, pkt);
    ev.at = clock_now();
    route_do(ev);
}

// Keyer outputs that a station without the transmitter must not drive: PTT
// and both keying outputs.
constexpr uint8_t NO_TRANSMITTER_PINS = 0xFF & ~(PIN_PTT | PIN_KEY1 | PIN_KEY2);

} // namespace

ZarnSettings remoteSideSettings()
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

void processIPpacket(const LinkPacket *pkt)
{
    if (pkt->sync != PKT_SYNC) {
        ++g_IPerrors;
        return;
    }
    switch (pkt->cmd) {
    case PKT_GETVERSION: route_do(event_ofPacket(RT_PEER_GETVERSION, *pkt)); break;
    case PKT_CHAR: peerChar(pkt->p1); break;
    case PKT_SETTINGS: route_do(event_ofPacket(RT_PEER_SETTINGS, *pkt)); break;
    case PKT_WPM: route_do(event_ofPacket(RT_PEER_WPM, *pkt)); break;
    case PKT_PING: route_do(event_ofPacket(RT_PEER_PING, *pkt)); break;
    case PKT_CLEARBUF: route_do(event_ofPacket(RT_PEER_CLEAR, *pkt)); break;
    case PKT_PAUSE: route_do(event_ofPacket(RT_PEER_PAUSE, *pkt)); break;
    case PKT_KEY: route_do(event_ofPacket(RT_PEER_KEY, *pkt)); break;
    case PKT_BACKSPACE: route_do(event_ofPacket(RT_PEER_BACKSPACE, *pkt)); break;
    case PKT_VERSION: peerVersion(pkt->p1); break;
    case PKT_ECHO: route_do(event_ofPacket(RT_PEER_ECHO, *pkt)); break;
    case PKT_STATUS: route_do(event_ofPacket(RT_PEER_STATUS, *pkt)); break;
    case PKT_DIRECTKEY: route_do(event_ofPacket(RT_PEER_DIRECTKEY, *pkt)); break;
    case PKT_FEATURES: route_do(event_ofPacket(RT_PEER_FEATURES, *pkt)); break;
    case PKT_PADDLES: peerPaddles(*pkt); break;
    case PKT_PLAYOUT: route_do(event_ofPacket(RT_PEER_PLAYOUT, *pkt)); break;
    default: break; // codes without a meaning are ignored
    }
}

void loadKeyerSettings(const ZarnSettings &s, KeyerLoad how)
{
    ZarnSettings loaded = s;
    if (!how.transmitter)
        loaded.pincfg &= NO_TRANSMITTER_PINS;
    if (how.paddleEcho)
        loaded.modereg |= MODE_PADDLE_ECHO;
    g_keyerSpeed = loaded.speed;
    ports().keyer->load(&loaded);
}

void peerVersionAsked() { versionAsked = true; }

bool dispatcher_peerKeyerAway() { return peerKeyerAway; }

void dispatcher_linkEnded() { peerKeyerAway = false; }

void update_defaults() { route_do(event(RT_SETTINGS)); }
