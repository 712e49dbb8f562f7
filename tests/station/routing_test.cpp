// SPDX-License-Identifier: GPL-3.0-or-later
// The routing table, row by row: for each event and state, the packets to
// the peer, the keyer request and what shows; and route_do carrying routes
// out against recording fakes of the station's ports, in order.
#include "fakeports.h"
#include "link/linkstate.h"
#include "link/packet.h"
#include "station/appstate.h"
#include "station/applyconfig.h"
#include "station/config.h"
#include "station/peerfeatures.h"
#include "station/playout.h"
#include "station/routing.h"

#include <cstring>
#include <gtest/gtest.h>

// How a failed row prints its route (gtest finds it beside Route).
void PrintTo(const Route &r, std::ostream *os)
{
    *os << "{effects " << r.effects << ", sends";
    for (const RouteSend &s : r.send)
        if (s.cmd)
            *os << " 0x" << std::hex << int{s.cmd} << std::dec << "(" << int{s.param} << ")";
    *os << ", show " << r.show << ", keyer " << int{r.keyer} << "}";
}

namespace {

// The states a route depends on: linked stations have the network on, a
// control point as the client and a remote side as the server unless a
// state says otherwise.
const RouteState ALONE{false, ROLE_CONVERSE, false};
const RouteState ALONE_CP{false, ROLE_CONTROLPOINT, false};
const RouteState ALONE_RS{false, ROLE_REMOTESIDE, false};
const RouteState UNLINKED_CP{false, ROLE_CONTROLPOINT, false, true};
const RouteState CONVERSE{true, ROLE_CONVERSE, false, true, true};
const RouteState CONVERSE_CLIENT{true, ROLE_CONVERSE, false, true, false};
const RouteState CP{true, ROLE_CONTROLPOINT, false, true};
const RouteState CP_LETTERS{true, ROLE_CONTROLPOINT, true, true};
const RouteState CP_POT{true, ROLE_CONTROLPOINT, false, true, false, true};
const RouteState CP_SERVER{true, ROLE_CONTROLPOINT, false, true, true};
const RouteState RS{true, ROLE_REMOTESIDE, false, true, true};
const RouteState RS_CLIENT{true, ROLE_REMOTESIDE, false, true, false};
const RouteState RS_LETTERS{true, ROLE_REMOTESIDE, true, true, true};
// Linked to a peer that announced timed paddle keying.
const RouteState CP_TIMED{true, ROLE_CONTROLPOINT, false, true, false, false, true};
const RouteState CP_LETTERS_TIMED{true, ROLE_CONTROLPOINT, true, true, false, false, true};
const RouteState RS_TIMED{true, ROLE_REMOTESIDE, false, true, true, false, true};
const RouteState CONVERSE_LETTERS{true, ROLE_CONVERSE, true, true, true};

constexpr RouteSend P(uint8_t cmd) { return {cmd, PARAM_EVENT}; } // p1 the event's value
constexpr RouteSend Z(uint8_t cmd) { return {cmd, PARAM_ZERO}; }  // p1 0
constexpr RouteSend FEATURES{PKT_FEATURES, PARAM_FEATURES};       // what this station speaks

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
    // A station that keys for its peer says its keyer is gone: a status
    // with the flow stop, and an unasked version 255.
    {"KeyerGoneAlone", RT_KEYER_GONE, ALONE, NOTHING},
    {"KeyerGoneConverse", RT_KEYER_GONE, CONVERSE,
     {0, {Z(PKT_DIRECTKEY), Z(PKT_KEY), {PKT_STATUS, PARAM_STATUS}, {PKT_VERSION, PARAM_NO_KEYER}}, 0, KEYER_NONE}},
    {"KeyerGoneControlPoint", RT_KEYER_GONE, CP, {0, {Z(PKT_DIRECTKEY), Z(PKT_KEY)}, 0, KEYER_NONE}},
    {"KeyerGoneRemoteSide", RT_KEYER_GONE, RS,
     {0, {{PKT_STATUS, PARAM_STATUS}, {PKT_VERSION, PARAM_NO_KEYER}}, 0, KEYER_NONE}},
    // A keyer back takes the peer's settings of this connection again; a
    // station that keys for its peer tells it the flow and the revision.
    {"KeyerBackAlone", RT_KEYER_BACK, ALONE_RS, NOTHING},
    {"KeyerBackRemoteSide", RT_KEYER_BACK, RS,
     {FX_PEER_SETTINGS_AGAIN, {{PKT_STATUS, PARAM_STATUS}, {PKT_VERSION, PARAM_KEYER_VERSION}}, 0, KEYER_NONE}},
    {"KeyerBackControlPoint", RT_KEYER_BACK, CP, does(FX_PEER_SETTINGS_AGAIN)},
    // The flow stop for the peer goes when it changes, from a station that
    // keys for its peer; otherwise the next connection hears of the next.
    {"FlowRemoteSide", RT_FLOW_CHANGED, RS, send({PKT_STATUS, PARAM_STATUS_CHANGE})},
    {"FlowControlPoint", RT_FLOW_CHANGED, CP, does(FX_STATUS_FORGOTTEN)},
    {"FlowAlone", RT_FLOW_CHANGED, ALONE_RS, does(FX_STATUS_FORGOTTEN)},
    // The keyer's status shows while alone; a station keying for its peer
    // reports it; a control point shows the peer's instead.
    {"StatusAlone", RT_KEYER_STATUS, ALONE_CP, {FX_BREAKIN_STOPS_RUN, {}, SHOW_MARKS, KEYER_NONE}},
    {"StatusConverse", RT_KEYER_STATUS, CONVERSE, send({PKT_STATUS, PARAM_STATUS})},
    {"StatusRemoteSide", RT_KEYER_STATUS, RS, send({PKT_STATUS, PARAM_STATUS})},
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
    {"PaddlesLinked", RT_KEYER_PADDLES, CP, send({PKT_DIRECTKEY, PARAM_PADDLE_STATE}, KEYER_NONE, SHOW_PADDLES)},
    {"PaddlesRemoteSide", RT_KEYER_PADDLES, RS, send({PKT_DIRECTKEY, PARAM_PADDLE_STATE}, KEYER_NONE, SHOW_PADDLES)},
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
    // The settings: this keyer's own alone; a control point with the network
    // on keeps its keyer off the transmitter and, linked, sends its remote
    // side theirs; a linked converse station keeps its keyer off too.
    {"SettingsAlone", RT_SETTINGS, ALONE, does(FX_OWN_SETTINGS)},
    {"SettingsAloneControlPoint", RT_SETTINGS, ALONE_CP, does(FX_OWN_SETTINGS)},
    {"SettingsUnlinkedControlPoint", RT_SETTINGS, UNLINKED_CP, does(FX_NO_TRANSMITTER)},
    {"SettingsAloneRemoteSide", RT_SETTINGS, ALONE_RS, does(FX_OWN_SETTINGS)},
    {"SettingsConverse", RT_SETTINGS, CONVERSE, does(FX_NO_TRANSMITTER)},
    {"SettingsControlPoint", RT_SETTINGS, CP, {FX_NO_TRANSMITTER, {{PKT_SETTINGS, PARAM_REMOTE_SETTINGS}}, 0, KEYER_NONE}},
    {"SettingsRemoteSide", RT_SETTINGS, RS, does(FX_OWN_SETTINGS)},
    // The peer's record: a control point's keyer takes it without the
    // transmitter's outputs too.
    {"PeerSettingsRemoteSide", RT_PEER_SETTINGS, RS, does(FX_PEER_SETTINGS)},
    {"PeerSettingsControlPoint", RT_PEER_SETTINGS, CP, does(FX_PEER_NO_TRANSMITTER)},
    // A connection: a server's settings apply; a client greets first: its
    // Pause, a version request, then the settings (its speed comes later).
    // Every station says what it speaks beyond the older program; a client
    // says so ahead of the settings it sends. Each connection forgets the
    // record its predecessor's peer sent.
    {"ConnectedServer", RT_CONNECTED, RS, {FX_OWN_SETTINGS | FX_PEER_SETTINGS_FORGOTTEN, {FEATURES}, 0, KEYER_NONE}},
    {"ConnectedControlPointServer", RT_CONNECTED, CP_SERVER,
     {FX_NO_TRANSMITTER | FX_PEER_SETTINGS_FORGOTTEN, {{PKT_SETTINGS, PARAM_REMOTE_SETTINGS}, FEATURES}, 0, KEYER_NONE}},
    {"ConnectedControlPointClient", RT_CONNECTED, CP,
     {FX_NO_TRANSMITTER | FX_PEER_SETTINGS_FORGOTTEN | FX_VERSION_ASKED | FX_GREETING_LATER,
      {{PKT_PAUSE, PARAM_PAUSE_STATE}, Z(PKT_GETVERSION), FEATURES, {PKT_SETTINGS, PARAM_REMOTE_SETTINGS}},
      0,
      KEYER_NONE}},
    {"ConnectedRemoteSideClient", RT_CONNECTED, RS_CLIENT,
     {FX_OWN_SETTINGS | FX_PEER_SETTINGS_FORGOTTEN | FX_VERSION_ASKED | FX_GREETING_LATER, {{PKT_PAUSE, PARAM_PAUSE_STATE}, Z(PKT_GETVERSION), FEATURES},
      0, KEYER_NONE}},
    {"ConnectedConverseClient", RT_CONNECTED, CONVERSE_CLIENT,
     {FX_NO_TRANSMITTER | FX_PEER_SETTINGS_FORGOTTEN | FX_VERSION_ASKED | FX_GREETING_LATER, {{PKT_PAUSE, PARAM_PAUSE_STATE}, Z(PKT_GETVERSION), FEATURES},
      0, KEYER_NONE}},
    // Paddles go with their times to a peer that announced it plays them,
    // as states to any other; Letter Paddle keeps them local all the same.
    {"PaddlesTimed", RT_KEYER_PADDLES, CP_TIMED,
     send({PKT_PADDLES, PARAM_TIMED_PADDLES}, KEYER_NONE, SHOW_PADDLES)},
    {"PaddlesTimedLetters", RT_KEYER_PADDLES, CP_LETTERS_TIMED, NOTHING},
    // The peer's timed changes play here in any role; its figures show.
    {"PeerPaddlesRemoteSide", RT_PEER_PADDLES, RS, keyer(KEYER_PLAYOUT)},
    {"PeerPaddlesConverse", RT_PEER_PADDLES, CONVERSE, keyer(KEYER_PLAYOUT)},
    {"PeerPlayout", RT_PEER_PLAYOUT, CP_TIMED, {0, {}, SHOW_PLAYOUT, KEYER_NONE}},
    // What the peer speaks is noted; a remote side's keyer echoes the timed
    // signs, also when its control point's record came first.
    {"PeerFeaturesRemoteSide", RT_PEER_FEATURES, RS, does(FX_PEER_FEATURES | FX_PADDLE_ECHO_AGAIN)},
    {"PeerFeaturesControlPoint", RT_PEER_FEATURES, CP, does(FX_PEER_FEATURES)},
    {"SettingsRemoteSideTimed", RT_SETTINGS, RS_TIMED, does(FX_OWN_SETTINGS | FX_PADDLE_ECHO)},
    {"PeerSettingsRemoteSideTimed", RT_PEER_SETTINGS, RS_TIMED, does(FX_PEER_SETTINGS | FX_PADDLE_ECHO)},
    {"PeerSettingsControlPointTimed", RT_PEER_SETTINGS, CP_TIMED, does(FX_PEER_NO_TRANSMITTER)},
    // The playout's figures show here, and go to a peer that announced it.
    {"PlayoutChangedTimed", RT_PLAYOUT_CHANGED, RS_TIMED,
     send({PKT_PLAYOUT, PARAM_PLAYOUT}, KEYER_NONE, SHOW_PLAYOUT)},
    {"PlayoutChangedNotAnnounced", RT_PLAYOUT_CHANGED, RS, {0, {}, SHOW_PLAYOUT, KEYER_NONE}},
    {"PlayoutChangedAlone", RT_PLAYOUT_CHANGED, ALONE_RS, {0, {}, SHOW_PLAYOUT, KEYER_NONE}},
    // A word gap after a paddle letter is a space where letters travel
    // without their timing.
    {"WordSpaceAlone", RT_WORD_SPACE, ALONE_CP, NOTHING},
    {"WordSpaceControlPointLetters", RT_WORD_SPACE, CP_LETTERS, send(P(PKT_CHAR))},
    {"WordSpaceControlPointStates", RT_WORD_SPACE, CP_TIMED, NOTHING},
    {"WordSpaceRemoteSideTimed", RT_WORD_SPACE, RS_TIMED, send(P(PKT_ECHO))},
    {"WordSpaceRemoteSideStates", RT_WORD_SPACE, RS, NOTHING},
    {"WordSpaceConverseLetters", RT_WORD_SPACE, CONVERSE_LETTERS, send(P(PKT_CHAR), KEYER_NONE, SHOW_ECHO)},
    {"WordSpaceConverseStates", RT_WORD_SPACE, CONVERSE, NOTHING},
    {"GreetingSpeedWithThePot", RT_GREETING_SPEED, CP_POT, send({PKT_WPM, PARAM_POT_SPEED})},
    {"GreetingSpeedWithoutThePot", RT_GREETING_SPEED, CP, NOTHING},
    // A version request: the server answers with its keyer's revision.
    {"VersionRequestServer", RT_PEER_GETVERSION, RS, send({PKT_VERSION, PARAM_KEYER_VERSION})},
    {"VersionRequestClient", RT_PEER_GETVERSION, CP, does(FX_NOT_THE_SERVER)},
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

TEST(RoutingGate, TextKeysThePeerOnlyAtAConnectedControlPoint)
{
    EXPECT_TRUE(route_textKeysThePeer(CP));
    EXPECT_FALSE(route_textKeysThePeer(ALONE_CP));
    EXPECT_FALSE(route_textKeysThePeer(CONVERSE));
    EXPECT_FALSE(route_textKeysThePeer(RS));
}

// The heartbeat's silence rule by role, linked or not.
TEST(RoutingSilence, ByRole)
{
    EXPECT_EQ(route_silence(RS), PEER_SILENCE_HEARD);
    EXPECT_EQ(route_silence(ALONE_RS), PEER_SILENCE_HEARD);
    EXPECT_EQ(route_silence(CP), PEER_SILENCE_REPLIES);
    EXPECT_EQ(route_silence(CONVERSE), PEER_SILENCE_NONE);
}

// The paddle bits as the peer's keyer takes them: both closed stay both, so
// that a squeeze keys the peer's keyer as it keys this one.
TEST(RoutingPaddles, StateFromBits)
{
    EXPECT_EQ(route_paddleState(0), 0);
    EXPECT_EQ(route_paddleState(0x01), 1);
    EXPECT_EQ(route_paddleState(0x02), 2);
    EXPECT_EQ(route_paddleState(0x03), 3);
}

} // namespace

namespace {

// route_do against the ports' fakes: an event in a state (the station's
// configuration and the link's flag), and every packet, keyer request and
// show it makes, in order.
struct DoCase {
    const char *name;
    int32_t netCfg;
    bool connected;
    std::vector<StationEvent> events;
    std::vector<std::string> transcript;
};

StationEvent withData(StationEvent ev, const ZarnSettings &s)
{
    std::memcpy(ev.data, &s, sizeof s);
    ev.dataLength = sizeof s;
    return ev;
}

// An event a packet from the peer brought, which arrived at `at`.
StationEvent fromPeer(RouteEvent kind, const LinkPacket &pkt, int64_t at = 0)
{
    StationEvent ev = event_ofPacket(kind, pkt);
    ev.at = at;
    return ev;
}

// The peer announced what it speaks.
StationEvent announced(uint8_t features) { return fromPeer(RT_PEER_FEATURES, linkpacket_make(PKT_FEATURES, features)); }

// The local keyer's paddle bits, read at `at`.
StationEvent paddlesAt(uint8_t bits, int64_t at)
{
    StationEvent ev = event(RT_KEYER_PADDLES, bits);
    ev.at = at;
    return ev;
}

// Two changes of the peer's paddles 60 ms apart, stamped 1 s on its clock.
const PaddleChange PEER_CHANGES[] = {{1000000, 2}, {1060000, 0}};

constexpr int32_t LINKED_CP = NETCFG_CLIENT | ROLE_CONTROLPOINT;
constexpr int32_t LINKED_RS = NETCFG_SERVER | ROLE_REMOTESIDE;
// The first-start record with the transmitter's outputs on (PTT, key 1).
constexpr ZarnSettings OUTPUTS_ON = {0x00, 0x10, 0x05, 0x32, 0x00, 0x00, 0x05, 0x14,
                                     0x00, 0x00, 0x00, 0x32, 0x32, 0x05, 0xFF};

const DoCase doCases[] = {
    // Typed text: to the peer, then into the backlog and on to the ring.
    {"TypedLetterLinked", LINKED_CP, true, {event(RT_KEY_BYTE, 'E')}, {"peer 22 45", "keyer queue 45"}},
    {"TypedLetterAlone", 0, false, {event(RT_KEY_BYTE, 'T')}, {"keyer queue 54"}},
    // A command's bytes go on to the peer one by one, and to the ring as one
    // unit once its argument came.
    {"CommandGoesWhole", LINKED_CP, true, {event(RT_KEY_BYTE, 0x1C), event(RT_KEY_BYTE, 0x19)},
     {"peer 22 1C", "peer 22 19", "keyer queue 1C 19"}},
    // The status of a remote side's keyer goes to its peer; alone it shows.
    {"StatusAlone", 0, false, {event(RT_KEYER_STATUS, 0x14)},
     {"show mark busy 1", "show mark breakin 0", "show mark tune 0", "show mark wait 1"}},
    {"StatusRemoteSide", LINKED_RS, true, {event(RT_KEYER_STATUS, 0x14)}, {"peer 36 00"}},
    // Paddle bits: the state the peer takes, then the mark.
    {"PaddlesBoth", LINKED_CP, true, {event(RT_KEYER_PADDLES, 0x03)}, {"peer 38 03", "show paddles LR"}},
    // Clear: the peer's clear, pause and tune, then this keyer's release.
    {"ClearLinked", LINKED_CP, true, {event(RT_CLEAR)}, {"peer 27 00", "peer 28 00", "peer 29 00", "keyer release"}},
    // The peer's record loads a control point's keyer without its outputs.
    {"PeerSettingsAtAControlPoint", LINKED_CP, true, {withData(event(RT_PEER_SETTINGS), OUTPUTS_ON)},
     {"keyer load 00 10 05 32 00 00 05 14 00 00 00 32 32 00 FF"}},
    {"PeerSettingsAtARemoteSide", LINKED_RS, true, {withData(event(RT_PEER_SETTINGS), OUTPUTS_ON)},
     {"keyer load 00 10 05 32 00 00 05 14 00 00 00 32 32 05 FF"}},
    // A version request at the server: no keyer open, so 255.
    {"VersionRequest", LINKED_RS, true, {event(RT_PEER_GETVERSION)}, {"peer 33 FF"}},
    // A ping's reply carries its p1 back.
    {"Ping", LINKED_RS, true, {event(RT_PEER_PING, 7)}, {"peer 37 07"}},
    // Paddles go as states until the peer announced timed keying, then
    // each change with the time it was read: 48 bits of microseconds, the
    // state in the low bits of data[6].
    {"PaddlesAsStatesBeforeTheAnnouncement", LINKED_CP, true, {paddlesAt(0x03, 0x123456789A)},
     {"peer 38 03", "show paddles LR"}},
    {"PaddlesTimedAfterTheAnnouncement", LINKED_CP, true, {announced(FEATURE_TIMED_PADDLES), paddlesAt(0x03, 0x123456789A)},
     {"peer 3A 01 00 12 34 56 78 9A 03 00 00 00 00 00 00 00 00", "show paddles LR"}},
    {"AnAnnouncementOfSomethingElse", LINKED_CP, true, {announced(0x80), paddlesAt(0x02, 5)},
     {"peer 38 02", "show paddles L "}},
    // A remote side's keyer echoes its control point's timed signs: the
    // record it already holds goes again with paddle echo; one that comes
    // after the announcement has it at once.
    {"RemoteSideRecordAgainWithPaddleEcho", LINKED_RS, true,
     {withData(event(RT_PEER_SETTINGS), OUTPUTS_ON), announced(FEATURE_TIMED_PADDLES)},
     {"keyer load 00 10 05 32 00 00 05 14 00 00 00 32 32 05 FF", "keyer load 40 10 05 32 00 00 05 14 00 00 00 32 32 05 FF"}},
    {"RemoteSideAnnouncedBeforeTheRecord", LINKED_RS, true,
     {announced(FEATURE_TIMED_PADDLES), withData(event(RT_PEER_SETTINGS), OUTPUTS_ON)},
     {"keyer load 40 10 05 32 00 00 05 14 00 00 00 32 32 05 FF"}},
    // The first run of a connection plays 80 ms after the first change's
    // arrival, the next change at the same interval as it was made.
    {"PeerPaddlesPlayAtTheirIntervals", LINKED_RS, true,
     {fromPeer(RT_PEER_PADDLES, linkpacket_paddles(PEER_CHANGES, 2), 5000000)},
     {"keyer directKeyAt 02 5080000", "keyer directKeyAt 00 5140000"}},
    {"PeerPlayoutShows", LINKED_CP, true, {fromPeer(RT_PEER_PLAYOUT, linkpacket_playout({45300, 40100, 7}))},
     {"show playout 45.3 40.1 7"}},
    {"WordSpaceWithLetterPaddle", LINKED_CP | NETCFG_LETTER_PADDLE, true, {event(RT_WORD_SPACE, ' ')}, {"peer 22 20"}},
};

void PrintTo(const DoCase &c, std::ostream *os) { *os << c.name; }

class RouteDo : public ::testing::TestWithParam<DoCase> {
protected:
    void SetUp() override
    {
        fakeports_install();
        peerfeatures_forget();
        playout_forget();
    }
    void TearDown() override
    {
        link_setConnected(0);
        peerfeatures_forget();
        playout_forget();
    }
};

TEST_P(RouteDo, CarriesTheRouteOutOnThePorts)
{
    const DoCase &c = GetParam();
    StationConfig cfg;
    setFirstStartConfig(&cfg);
    cfg.netCfg = c.netCfg;
    station_applyConfig(cfg, ConfigReach::MEMORY);
    link_setConnected(c.connected);
    fakeports_take();
    for (const StationEvent &ev : c.events)
        route_do(ev);
    EXPECT_EQ(fakeports_take(), c.transcript);
}

INSTANTIATE_TEST_SUITE_P(Events, RouteDo, ::testing::ValuesIn(doCases),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
