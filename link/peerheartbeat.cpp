// SPDX-License-Identifier: GPL-3.0-or-later
// The heartbeat, its round trip and its silence rules.
#include "peerheartbeat.h"

#include "linkstate.h"
#include "peerdata.h"

#include <array>

namespace {

// A remote side that heard nothing for this long has lost its control point,
// and a control point whose heartbeats got no reply for this long has lost
// its remote side. Both are checked on the heartbeat's tick: the connection
// ends 6 to 8 s after the last word.
constexpr auto SILENCE_LIMIT = 3 * PEER_HEARTBEAT;

PeerClock::time_point lastHeard;                 // the last packet from the peer
PeerClock::time_point lastReply;                 // the last heartbeat reply (or the connection's start)
std::array<PeerClock::time_point, 256> pingSent; // when each heartbeat counter value went out
std::array<bool, 256> pingWaiting{};             // a reply to that value is still due

// The silence rule: true when it ended the connection.
bool endedBySilence(PeerSilence rule, PeerClock::time_point now)
{
    if (rule == PEER_SILENCE_HEARD && now - lastHeard > SILENCE_LIMIT) {
        peerOwner.log("\r\nNo word from the control point for 6 s: connection closed");
        peerdata_end(PEER_END_SILENT);
        return true;
    }
    if (rule == PEER_SILENCE_REPLIES && now - lastReply > SILENCE_LIMIT) {
        peerOwner.log("\r\nNo heartbeat reply from the remote side for 6 s: connection closed");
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
