// SPDX-License-Identifier: GPL-3.0-or-later
// The heartbeat, its round trip and its silence rules.
#include "peerheartbeat.h"

#include "linkstate.h"
#include "peerdata.h"

#include <array>

namespace {

// A remote side that heard nothing for this long has lost its control point,
// and a control point whose heartbeats got no reply for this long has lost
// its remote side. It is counted from the time stamp of the last packet
// heard, so the tick that checks it can only add to it (the connection ends
// 10 to 12 s after the last word), and it rides out a 4 s outage on a path
// with a 300 ms round trip: the silence such an outage makes is one
// heartbeat period (2 s) before it, the outage (4 s), TCP's retransmission
// after it, which backs off from 0.5 s and so may come up to 3.5 s after the
// outage's end, and the way across (0.3 s), about 9.8 s in all.
constexpr auto SILENCE_LIMIT = std::chrono::seconds(10);

PeerClock::time_point lastHeard;                 // when the last packet from the peer was read
PeerClock::time_point lastReply;                 // when the last heartbeat reply was read (or the connection began)
std::array<PeerClock::time_point, 256> pingSent; // when each heartbeat counter value went out
std::array<bool, 256> pingWaiting{};             // a reply to that value is still due

// The silence rule: true when it ended the connection.
bool endedBySilence(PeerSilence rule, PeerClock::time_point now)
{
    if (rule == PEER_SILENCE_HEARD && now - lastHeard > SILENCE_LIMIT) {
        peerOwner.log("\r\nNo word from the control point for 10 s: connection closed");
        peerdata_end(PEER_END_SILENT);
        return true;
    }
    if (rule == PEER_SILENCE_REPLIES && now - lastReply > SILENCE_LIMIT) {
        peerOwner.log("\r\nNo heartbeat reply from the remote side for 10 s: connection closed");
        peerdata_end(PEER_END_SILENT);
        return true;
    }
    return false;
}

void sendHeartbeat(PeerClock::time_point now)
{
    const uint8_t echo = g_Echo;
    pingSent[echo] = now;
    pingWaiting[echo] = true;
    sendPacket(linkpacket_make(PKT_PING, echo));
    g_Echo = static_cast<uint8_t>(echo + 1);
}

} // namespace

void peerheartbeat_begin()
{
    pingWaiting.fill(false);
    lastHeard = lastReply = PeerClock::now();
}

void peerheartbeat_heard() { lastHeard = PeerClock::now(); }

void peerheartbeat_replied(uint8_t echo)
{
    const auto now = PeerClock::now();
    lastReply = now;
    double ms = -1; // no heartbeat of this counter was waiting for its reply
    if (pingWaiting[echo]) {
        pingWaiting[echo] = false;
        ms = std::chrono::duration<double, std::milli>(now - pingSent[echo]).count();
    }
    peerOwner.heartbeatReply(!(echo & 0x01), ms);
}

void peerheartbeat_tick(PeerSilence rule, PeerClock::time_point now)
{
    if (!g_Connected)
        return;
    if (endedBySilence(rule, now) || rule == PEER_SILENCE_HEARD)
        return;
    sendHeartbeat(now);
}
