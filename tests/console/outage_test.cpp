// SPDX-License-Identifier: GPL-3.0-or-later
// A short outage between a linked pair ends nothing: a control point and a
// remote side (vantrel-headless, no keyers) linked through a relay that
// stands for a path with a 300 ms round trip, plain and secure, and a
// stall of the relay: nothing passes, then what was sent meanwhile goes on.
// The heartbeats go on after it and neither station ends the link.
#include "keyed_station.h"
#include "support/eventually.h"
#include "support/linkrelay.h"
#include "support/loopback.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>

namespace {

using std::chrono::milliseconds;

// Half the path's round trip.
constexpr milliseconds ONE_WAY{150};

const std::string KEY = "outage 00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// When the stall begins.
enum class StallStart {
    // Just after the relay took in a heartbeat: it is held, and so the
    // silence at both ends is the stall and nearly a heartbeat period more,
    // the longest a stall this long makes.
    HOLDING_A_HEARTBEAT,
    // Just after a reply came: the silence is the stall and the round trip.
    AFTER_A_REPLY,
};

struct OutageCase {
    const char *name;
    bool secure;
    milliseconds stall;
    StallStart start;
};

void PrintTo(const OutageCase &c, std::ostream *os) { *os << c.name; }

class Outage : public ::testing::TestWithParam<OutageCase> {
protected:
    KeyedStation rs, cp;
    LinkRelay relay;

    // Configures a station without a keyer of its own (and with the key on
    // the secure link) and starts it.
    void startStation(KeyedStation &s, int netCfg, int port)
    {
        s.configure([&](StationConfig &c) {
            c.netCfg = netCfg | NETCFG_NO_LOCAL_PORT | (netCfg & NETCFG_SERVER ? NETCFG_IP_OVERRIDE : 0);
            std::strcpy(c.IPaddress, "127.0.0.1");
            c.IPport = port;
        });
        if (GetParam().secure)
            writeLinkKeys(s.st.dir, KEY + "\n");
        ASSERT_TRUE(s.st.start());
        s.st.send("click 4011");
    }

    // The control point's next heartbeat reply: its line "rtt MS".
    bool nextReply(int timeoutMs) { return child_waitLine(&cp.st.child, "rtt ", timeoutMs, true); }

    // How many bytes the relay has taken in from the control point.
    size_t takenFromControlPoint()
    {
        const std::vector<LinkRelay::Connection> carried = relay.connections();
        return carried.empty() ? 0 : carried.back().toServer.size();
    }

    // The connect log of each end that is no longer connected, or that
    // says a silence ended a connection; "" when both are linked still.
    std::string endLines()
    {
        std::string found;
        for (KeyedStation *s : {&rs, &cp}) {
            std::map<int, std::string> shown = s->st.dump();
            if (shown[4076].find("Connected to") == std::string::npos || shown[4003].find("connection closed") != std::string::npos)
                found += shown[4076] + ": " + shown[4003] + "\n";
        }
        return found;
    }
};

TEST_P(Outage, EndsNothing)
{
    const OutageCase &c = GetParam();
    const int port = freeLoopbackPort();
    ASSERT_NO_FATAL_FAILURE(startStation(rs, NETCFG_SERVER | ROLE_REMOTESIDE, port));
    ASSERT_TRUE(rs.st.expect(SERVER_LISTENING));
    std::string why;
    ASSERT_TRUE(relay.start(port, &why)) << why;
    relay.setDelay({ONE_WAY, {}});
    ASSERT_NO_FATAL_FAILURE(startStation(cp, NETCFG_CLIENT | ROLE_CONTROLPOINT, relay.port()));
    ASSERT_TRUE(cp.st.expect("text 1001 4076 Connected to server."));
    ASSERT_TRUE(nextReply(5000));

    if (c.start == StallStart::HOLDING_A_HEARTBEAT) {
        const size_t before = takenFromControlPoint();
        ASSERT_TRUE(eventually([&] { return takenFromControlPoint() > before; }, 3000));
    }
    relay.stall(c.stall);

    // The replies held up come, and then the next heartbeat's.
    const int stallMs = static_cast<int>(c.stall.count());
    ASSERT_TRUE(nextReply(stallMs + 3000)) << endLines();
    const size_t held = c.stall / std::chrono::seconds(2);
    for (size_t i = 0; i < held; ++i)
        ASSERT_TRUE(nextReply(3000)) << endLines();
    EXPECT_EQ(endLines(), "");
    const std::vector<LinkRelay::Connection> carried = relay.connections();
    ASSERT_EQ(carried.size(), 1u);
    EXPECT_EQ(carried.back().end, LinkRelay::END_OPEN);
}

// The first two are the outage the link must ride out, 4 s, at its worst
// place among the heartbeats: the silence it makes is just short of 6 s.
// The last two make a silence of about 8.3 s, a 4 s outage as TCP may carry
// it: a heartbeat lost in the outage's first moments is sent again 0.5, 1.5
// and 3.5 s later, all in the outage, and then only 7.5 s after it first
// went, as its retransmissions back off.
INSTANTIATE_TEST_SUITE_P(
    Cases, Outage,
    ::testing::Values(OutageCase{"FourSecondsHoldingAHeartbeat", false, milliseconds(4000), StallStart::HOLDING_A_HEARTBEAT},
                      OutageCase{"FourSecondsHoldingAHeartbeatSecure", true, milliseconds(4000),
                                 StallStart::HOLDING_A_HEARTBEAT},
                      OutageCase{"AsTcpMayCarryItAfterAReply", false, milliseconds(8000), StallStart::AFTER_A_REPLY},
                      OutageCase{"AsTcpMayCarryItAfterAReplySecure", true, milliseconds(8000), StallStart::AFTER_A_REPLY}),
    [](const auto &row) { return row.param.name; });

} // namespace
