// SPDX-License-Identifier: GPL-3.0-or-later
// The routing table, row by row: for each event and state, the packets to
// the peer, the keyer request and what shows.
#include "link/packet.h"
#include "station/config.h"
#include "station/routing.h"

#include <gtest/gtest.h>

// How a failed row prints its route (gtest finds it beside Route).
void PrintTo(const Route &r, std::ostream *os)
{
    *os << "{effects " << r.effects << ", sends";
    for (const RouteSend &s : r.send)
        if (s.cmd)
            *os << " 0x" << std::hex << int{s.cmd} << std::dec << (s.withParam ? "(p)" : "(0)");
    *os << ", show " << r.show << ", keyer " << int{r.keyer} << "}";
}

namespace {

// The states a route depends on.
const RouteState ALONE{false, ROLE_CONVERSE, false};
const RouteState ALONE_CP{false, ROLE_CONTROLPOINT, false};
const RouteState ALONE_RS{false, ROLE_REMOTESIDE, false};
const RouteState CONVERSE{true, ROLE_CONVERSE, false};
const RouteState CP{true, ROLE_CONTROLPOINT, false};
const RouteState CP_LETTERS{true, ROLE_CONTROLPOINT, true};
const RouteState RS{true, ROLE_REMOTESIDE, false};
const RouteState RS_LETTERS{true, ROLE_REMOTESIDE, true};

constexpr RouteSend P(uint8_t cmd) { return {cmd, true}; }  // p1 the event's value
constexpr RouteSend Z(uint8_t cmd) { return {cmd, false}; } // p1 0

Route keyer(RouteKeyer k) { return {0, {}, 0, k}; }
Route send(RouteSend a, RouteKeyer k = KEYER_NONE, unsigned show = 0) { return {0, {a}, show, k}; }
Route does(unsigned effects) { return {effects, {}, 0, KEYER_NONE}; }
const Route NOTHING{};

struct Case {
    const char *name;
    RouteEvent ev;
    RouteState state;
    Route expected;
};

const Case cases[] = {
    // Typed and message bytes key the peer while connected, and always the
    // local keyer's backlog.
    {"ByteAlone", RT_KEY_BYTE, ALONE, keyer(KEYER_QUEUE)},
    {"ByteLinked", RT_KEY_BYTE, CONVERSE, send(P(PKT_CHAR), KEYER_QUEUE)},
    {"ByteControlPoint", RT_KEY_BYTE, CP, send(P(PKT_CHAR), KEYER_QUEUE)},
    // A backspace takes back at the peer while connected, else here.
    {"BackspaceAlone", RT_BACKSPACE, ALONE, keyer(KEYER_BACKSPACE)},
    {"BackspaceLinked", RT_BACKSPACE, CP, send(Z(PKT_BACKSPACE))},
    {"SpeedAlone", RT_SPEED, ALONE, keyer(KEYER_WPM)},
    {"SpeedLinked", RT_SPEED, RS, send(P(PKT_WPM), KEYER_WPM)},
    // Clear releases here, and the peer's clear, pause and tune.
    {"ClearAlone", RT_CLEAR, ALONE, keyer(KEYER_RELEASE)},
    {"ClearLinked", RT_CLEAR, CONVERSE, {0, {Z(PKT_CLEARBUF), Z(PKT_PAUSE), Z(PKT_KEY)}, 0, KEYER_RELEASE}},
    {"TuneAlone", RT_TUNE, ALONE, keyer(KEYER_KEY)},
    {"TuneLinked", RT_TUNE, CP, send(P(PKT_KEY))},
    // A remote side only shows Pause.
    {"PauseAlone", RT_PAUSE, ALONE_RS, keyer(KEYER_PAUSE)},
    {"PauseConverse", RT_PAUSE, CONVERSE, send(P(PKT_PAUSE))},
    {"PauseControlPoint", RT_PAUSE, CP, send(P(PKT_PAUSE))},
    {"PauseRemoteSide", RT_PAUSE, RS, NOTHING},
    // A keyer gone lets the peer's paddles and tune key go, except at a
    // remote side.
    {"KeyerGoneAlone", RT_KEYER_GONE, ALONE, NOTHING},
    {"KeyerGoneConverse", RT_KEYER_GONE, CONVERSE, {0, {Z(PKT_DIRECTKEY), Z(PKT_KEY)}, 0, KEYER_NONE}},
    {"KeyerGoneControlPoint", RT_KEYER_GONE, CP, {0, {Z(PKT_DIRECTKEY), Z(PKT_KEY)}, 0, KEYER_NONE}},
    {"KeyerGoneRemoteSide", RT_KEYER_GONE, RS, NOTHING},
    // The keyer's status shows while alone; a station keying for its peer
    // reports it; a control point shows the peer's instead.
    {"StatusAlone", RT_KEYER_STATUS, ALONE_CP, {FX_BREAKIN_STOPS_RUN, {}, SHOW_MARKS, KEYER_NONE}},
    {"StatusConverse", RT_KEYER_STATUS, CONVERSE, {FX_RELAY_STATUS, {}, 0, KEYER_NONE}},
    {"StatusRemoteSide", RT_KEYER_STATUS, RS, {FX_RELAY_STATUS, {}, 0, KEYER_NONE}},
    {"StatusControlPoint", RT_KEYER_STATUS, CP, NOTHING},
    // The pot: a control point sets both speeds, a remote side's does nothing.
    {"PotAlone", RT_KEYER_SPEEDPOT, ALONE_RS, {0, {}, SHOW_SPEED, KEYER_WPM}},
    {"PotConverse", RT_KEYER_SPEEDPOT, CONVERSE, {0, {}, SHOW_SPEED, KEYER_WPM}},
    {"PotControlPoint", RT_KEYER_SPEEDPOT, CP, send(P(PKT_WPM), KEYER_WPM, SHOW_SPEED)},
    {"PotRemoteSide", RT_KEYER_SPEEDPOT, RS, NOTHING},
    // The echo: shown alone; a converse station's keys the peer and shows;
    // a remote side's shows at its control point; a control point's is its
    // paddles, sent as letters only with "Letter Paddle".
    {"EchoAlone", RT_KEYER_ECHO, ALONE_RS, {0, {}, SHOW_ECHO, KEYER_NONE}},
    {"EchoConverse", RT_KEYER_ECHO, CONVERSE, send(P(PKT_CHAR), KEYER_NONE, SHOW_ECHO)},
    {"EchoRemoteSide", RT_KEYER_ECHO, RS, send(P(PKT_ECHO))},
    {"EchoControlPoint", RT_KEYER_ECHO, CP, NOTHING},
    {"EchoControlPointLetters", RT_KEYER_ECHO, CP_LETTERS, send(P(PKT_CHAR))},
    // The paddles key the peer's keyer while connected, unless "Letter
    // Paddle" keeps them local.
    {"PaddlesAlone", RT_KEYER_PADDLES, ALONE, NOTHING},
    {"PaddlesLinked", RT_KEYER_PADDLES, CP, send(P(PKT_DIRECTKEY), KEYER_NONE, SHOW_PADDLES)},
    {"PaddlesRemoteSide", RT_KEYER_PADDLES, RS, send(P(PKT_DIRECTKEY), KEYER_NONE, SHOW_PADDLES)},
    {"PaddlesLetters", RT_KEYER_PADDLES, RS_LETTERS, NOTHING},
    // What the peer sends acts here in any role.
    {"PeerCharRemoteSide", RT_PEER_CHAR, RS, keyer(KEYER_QUEUE_PEER)},
    {"PeerCharControlPoint", RT_PEER_CHAR, CP, keyer(KEYER_QUEUE_PEER)},
    {"PeerWpm", RT_PEER_WPM, RS, keyer(KEYER_WPM)},
    {"PeerClear", RT_PEER_CLEAR, CP, keyer(KEYER_RELEASE)},
    {"PeerPause", RT_PEER_PAUSE, RS, keyer(KEYER_PAUSE)},
    {"PeerKey", RT_PEER_KEY, CONVERSE, keyer(KEYER_KEY)},
    {"PeerBackspace", RT_PEER_BACKSPACE, RS, keyer(KEYER_BACKSPACE_PEER)},
    {"PeerDirectKey", RT_PEER_DIRECTKEY, CP, keyer(KEYER_DIRECTKEY)},
    {"PeerEcho", RT_PEER_ECHO, CP, {0, {}, SHOW_ECHO, KEYER_NONE}},
    {"PeerStatus", RT_PEER_STATUS, CP, {FX_BREAKIN_STOPS_RUN | FX_PEER_FLOW, {}, SHOW_MARKS, KEYER_NONE}},
    {"PeerPing", RT_PEER_PING, RS, send(P(PKT_PINGREPLY))},
    // The settings: this keyer's own alone; linked, a control point sends
    // its remote side theirs too, and a converse station keeps its keyer
    // off the transmitter.
    {"SettingsAlone", RT_SETTINGS, ALONE, does(FX_OWN_SETTINGS)},
    {"SettingsAloneControlPoint", RT_SETTINGS, ALONE_CP, does(FX_OWN_SETTINGS)},
    {"SettingsAloneRemoteSide", RT_SETTINGS, ALONE_RS, does(FX_OWN_SETTINGS)},
    {"SettingsConverse", RT_SETTINGS, CONVERSE, does(FX_NO_TRANSMITTER)},
    {"SettingsControlPoint", RT_SETTINGS, CP, does(FX_OWN_SETTINGS | FX_REMOTE_SETTINGS)},
    {"SettingsRemoteSide", RT_SETTINGS, RS, does(FX_OWN_SETTINGS)},
    // The link's end turns a control point's Tune and Pause off, whether
    // the link still reads as connected or already as down.
    {"LinkDownControlPoint", RT_LINK_DOWN, ALONE_CP, does(FX_TUNE_PAUSE_OFF)},
    {"LinkDownControlPointConnected", RT_LINK_DOWN, CP, does(FX_TUNE_PAUSE_OFF)},
    {"LinkDownConverse", RT_LINK_DOWN, ALONE, NOTHING},
    {"LinkDownRemoteSide", RT_LINK_DOWN, RS, NOTHING},
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class Routing : public ::testing::TestWithParam<Case> {};

TEST_P(Routing, GoesWhereTheTableSays)
{
    const Case &c = GetParam();
    EXPECT_EQ(route(c.ev, c.state), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Events, Routing, ::testing::ValuesIn(cases),
                         [](const auto &row) { return std::string(row.param.name); });

// The operator's gate: open alone in any role, and at a linked control point.
TEST(RoutingGate, OpensAloneOrAtAControlPoint)
{
    EXPECT_TRUE(route_gateOpen(ALONE));
    EXPECT_TRUE(route_gateOpen(ALONE_RS));
    EXPECT_TRUE(route_gateOpen(CP));
    EXPECT_FALSE(route_gateOpen(CONVERSE));
    EXPECT_FALSE(route_gateOpen(RS));
}

// The heartbeat's silence rule by role, linked or not.
TEST(RoutingSilence, ByRole)
{
    EXPECT_EQ(route_silence(RS), PEER_SILENCE_HEARD);
    EXPECT_EQ(route_silence(ALONE_RS), PEER_SILENCE_HEARD);
    EXPECT_EQ(route_silence(CP), PEER_SILENCE_REPLIES);
    EXPECT_EQ(route_silence(CONVERSE), PEER_SILENCE_NONE);
}

// The paddle bits as the peer's keyer takes them: right wins over left.
TEST(RoutingPaddles, StateFromBits)
{
    EXPECT_EQ(route_paddleState(0), 0);
    EXPECT_EQ(route_paddleState(0x01), 1);
    EXPECT_EQ(route_paddleState(0x02), 2);
    EXPECT_EQ(route_paddleState(0x03), 1);
}

} // namespace
