// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-headless --serve as a service manager runs it: no operator and
// nothing on standard input. It opens by itself, keeps running when its
// keyer or its client goes away, and ends on SIGTERM or SIGINT as Exit ends
// it: the transmitter released, the peer's link closed, exit status 0. Its
// output is a journal of plain lines: the connect log, each peer's address
// and port, the states of the keyers and the link.
#include "keyed_station.h"
#include "raw_peer.h"
#include "support/counters.h"
#include "support/eventually.h"
#include "support/loopback.h"
#include "support/tempdir.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <regex>
#include <thread>
#include <unistd.h>

namespace {

const std::string ONLINE = "Local keyer: Local Zarn2 V23 OnLine";

bool endedWithEndLine(const Child &c)
{
    return std::find(c.lines.begin(), c.lines.end(), "Stopped: the keyer released, the link closed") != c.lines.end();
}

// A journal line is for people: no protocol line, control id or escape, and
// no control character.
void expectPlainJournal(const Child &c)
{
    const std::regex protocol(R"(^(open|end|text|append|enable|check|select|caption|rtt|msgbox|ctl|help) .*)");
    for (const std::string &line : c.lines) {
        EXPECT_FALSE(std::regex_match(line, protocol)) << line;
        EXPECT_EQ(line.find('\\'), std::string::npos) << line;
        EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](unsigned char ch) { return ch < 0x20 || ch == 0x7F; }))
            << line;
    }
}

// The standard input a service may be given, and the signal that stops it.
struct ServeCase {
    const char *name;
    ChildInput input;
    bool inputEnds; // the pipe is closed at once, as /dev/null would give
    int signal;
};

const ServeCase serveCases[] = {
    {"TerminatedWithInputAtItsEnd", CHILD_INPUT_PIPE, true, SIGTERM},
    {"InterruptedWithInputAtItsEnd", CHILD_INPUT_PIPE, true, SIGINT},
    {"TerminatedWithoutInput", CHILD_INPUT_CLOSED, false, SIGTERM},
    {"InterruptedWithSilentInput", CHILD_INPUT_PIPE, false, SIGINT},
};

class ServingStation : public ::testing::TestWithParam<ServeCase> {
protected:
    KeyedStation ks;

    void SetUp() override
    {
        ks.configure([](StationConfig &c) { std::strcpy(c.msg1Buf, "[P]PARIS PARIS PARIS PARIS PARIS PARIS PARIS PARIS"); });
        ASSERT_TRUE(ks.startKeyer());
        ASSERT_TRUE(ks.st.start({"--serve"}, GetParam().input));
        if (GetParam().inputEnds)
            child_closeInput(&ks.st.child);
        ASSERT_TRUE(ks.st.expect(ONLINE));
        ASSERT_TRUE(ks.waitReceived({0x00, 0x0B, 0x00, 0x0F})); // its mode is set: it reports its buttons
    }
};

// The keyer's pushbutton starts message one (it turns PTT on): the station
// is running, whatever its input did. The signal cuts the message off.
TEST_P(ServingStation, OpensByItselfAndASignalMidMessageReleasesTheTransmitter)
{
    ks.control("button 1");
    ks.control("button -");
    ASSERT_TRUE(ks.waitReceived({0x18, 0x01, 'P', 'A'})) << hexText(ks.received());
    ASSERT_EQ(ks.keyerState("ptt"), "1");
    const size_t mark = ks.received().size();
    EXPECT_EQ(ks.st.stopWith(GetParam().signal), 0) << ks.st.errors();
    EXPECT_TRUE(ks.waitReceived({0x0A, 0x18, 0x00}, mark)) << hexText(ks.received());
    EXPECT_TRUE(ks.releasedFrom(mark));
    EXPECT_EQ(ks.keyerState("ptt"), "0");
    EXPECT_TRUE(endedWithEndLine(ks.st.child));
    expectPlainJournal(ks.st.child);
}

INSTANTIATE_TEST_SUITE_P(Inputs, ServingStation, ::testing::ValuesIn(serveCases),
                         [](const auto &row) { return std::string(row.param.name); });

// A keyer pulled out while serving: the station says so and stays, without
// spinning (its heartbeat wakes it every 2 s), and ends cleanly when stopped.
TEST(ServingKeyer, UnpluggedKeyerLeavesTheStationQuietUntilItIsStopped)
{
    KeyedStation ks;
    ks.configure([](StationConfig &) {});
    ASSERT_TRUE(ks.startKeyer());
    ASSERT_TRUE(ks.st.start({"--serve"}, CHILD_INPUT_CLOSED));
    ASSERT_TRUE(ks.st.expect(ONLINE));
    child_stop(&ks.sim);
    ASSERT_TRUE(ks.st.expect("Local keyer: Local Zarn Closed"));
    const long before = processWakeups(ks.st.child.pid);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long woken = processWakeups(ks.st.child.pid) - before;
    EXPECT_LT(woken, 20) << "wake-ups in one second with the keyer gone";
    EXPECT_EQ(ks.st.stopWith(SIGTERM), 0) << ks.st.errors();
    EXPECT_TRUE(endedWithEndLine(ks.st.child));
}

// An unattended remote side started before its keyer is plugged in serves
// all the same: it listens, waits for the keyer's port (its link leads to a
// device not there yet, as a by-id name does), and takes the keyer when it
// comes.
TEST(ServingKeyer, AbsentKeyerIsWaitedForWhileTheStationServes)
{
    KeyedStation rs;
    const int port = freeLoopbackPort();
    rs.configure([&](StationConfig &c) { linkOnLoopback(c, NETCFG_SERVER | NETCFG_IP_OVERRIDE | ROLE_REMOTESIDE, port); });
    std::filesystem::create_symlink(rs.st.dir / "keyer-not-plugged-in", rs.portLink());
    ASSERT_TRUE(rs.st.start({"--serve"}, CHILD_INPUT_CLOSED));
    ASSERT_TRUE(rs.st.expect("Waiting for the keyer at " + rs.portLink()));
    ASSERT_TRUE(rs.st.expect("Activate Async Mode"));
    RawPeer client;
    ASSERT_TRUE(client.connectTo(port));
    ASSERT_TRUE(rs.st.expect("Network: Connected to Client."));
    ASSERT_TRUE(rs.startKeyer());
    ASSERT_TRUE(rs.st.expect("Keyer back: " + rs.portLink() + ", revision 23", 10000));
    ASSERT_TRUE(rs.st.expect(ONLINE));
    client.sendBytes(packet(0x29, 1)); // tune, from the client linked meanwhile
    EXPECT_TRUE(rs.waitReceived({0x0B, 0x01}));
    EXPECT_EQ(rs.st.stopWith(SIGTERM), 0) << rs.st.errors();
    EXPECT_TRUE(endedWithEndLine(rs.st.child));
}

// A serving remote side: a client that leaves is replaced by the next one,
// one that comes while another is connected is refused, and the signal
// closes the link and releases what the client pressed. The journal names
// each peer by address and port.
TEST(ServingRemoteSide, NextClientTakesOverAndTheSignalEndsItsLink)
{
    KeyedStation rs;
    const int port = freeLoopbackPort();
    rs.configure([&](StationConfig &c) { linkOnLoopback(c, NETCFG_SERVER | NETCFG_IP_OVERRIDE | ROLE_REMOTESIDE, port); });
    ASSERT_TRUE(rs.startKeyer());
    ASSERT_TRUE(rs.st.start({"--serve"}, CHILD_INPUT_CLOSED));
    ASSERT_TRUE(rs.st.expect("Activate Async Mode"));
    RawPeer first;
    ASSERT_TRUE(first.connectTo(port));
    const std::string firstName = "127.0.0.1 port " + std::to_string(first.localPort());
    ASSERT_TRUE(rs.st.expect("Accepted: " + firstName));
    ASSERT_TRUE(rs.st.expect("Network: Connected to Client."));
    first.leave();
    ASSERT_TRUE(rs.st.expect("Closed: " + firstName));
    ASSERT_TRUE(rs.st.expect("Network: Connection Closed"));
    RawPeer next;
    ASSERT_TRUE(next.connectTo(port));
    ASSERT_TRUE(rs.st.expect("Accepted: 127.0.0.1 port " + std::to_string(next.localPort())));
    ASSERT_TRUE(rs.st.expect("Network: Connected to Client."));
    RawPeer third;
    ASSERT_TRUE(third.connectTo(port));
    EXPECT_TRUE(rs.st.expect("Refused 127.0.0.1: a client is connected already"));
    next.sendBytes(packet(0x29, 1)); // tune
    ASSERT_TRUE(rs.waitReceived({0x0B, 0x01}));
    const size_t mark = rs.received().size();
    EXPECT_EQ(rs.st.stopWith(SIGTERM), 0) << rs.st.errors();
    EXPECT_TRUE(next.endsWithin(5000));
    EXPECT_TRUE(rs.waitReceived({0x0A, 0x0B, 0x00}, mark)) << hexText(rs.received());
    EXPECT_TRUE(rs.releasedFrom(mark));
    EXPECT_EQ(rs.keyerState("tune"), "0");
    expectPlainJournal(rs.st.child);
}

// A serving remote side as the client, started before its control point:
// it tries again, with a line for each try, until the server is there; and
// after that link is lost, until it links again.
TEST(ServingClient, TriesAgainUntilItLinks)
{
    KeyedStation rs;
    const int port = freeLoopbackPort();
    rs.configure([&](StationConfig &c) { linkOnLoopback(c, NETCFG_CLIENT | NETCFG_NO_LOCAL_PORT | ROLE_REMOTESIDE, port); });
    ASSERT_TRUE(rs.st.start({"--serve"}, CHILD_INPUT_CLOSED));
    ASSERT_TRUE(rs.st.expect("Failed to connect: Connection refused"));
    ASSERT_TRUE(rs.st.expect("Trying again in 2 s"));
    ASSERT_TRUE(rs.st.expect("Connect to Server, try 2", 5000));
    ASSERT_TRUE(rs.st.expect("Trying again in 4 s"));
    const int listening = loopbackListener(port);
    ASSERT_GE(listening, 0);
    RawPeer server;
    server.fd = accept(listening, nullptr, nullptr);
    ASSERT_GE(server.fd, 0);
    EXPECT_TRUE(rs.st.expect("Network: Connected to server.", 10000));
    server.leave();
    EXPECT_TRUE(rs.st.expect("Network: Connection Closed"));
    RawPeer again;
    again.fd = accept(listening, nullptr, nullptr);
    EXPECT_GE(again.fd, 0);
    EXPECT_TRUE(rs.st.expect("Network: Connected to server.", 10000));
    close(listening);
    EXPECT_EQ(rs.st.stopWith(SIGTERM), 0) << rs.st.errors();
}

// --config-dir: the configuration and the port links come from the folder
// named, and nothing is made in the usual one.
TEST(ServingConfigDir, ChosenFolderHoldsTheConfigurationAndThePortLinks)
{
    KeyedStation ks;
    ks.configure([](StationConfig &c) {
        c.zarnState.speed = 40;
        c.zarnState.wpmrange = 40;
    });
    ASSERT_TRUE(ks.startKeyer()); // its link is com1 in that folder
    const TempDir usual;
    ASSERT_TRUE(ks.st.start({"--serve", "--config-dir", ks.st.dir.vantrelDir()}, CHILD_INPUT_CLOSED,
                            {"XDG_CONFIG_HOME=" + usual.path}));
    EXPECT_TRUE(ks.st.expect(ONLINE));
    // The keyer's settings, loaded after it is online, come from the
    // folder's vantrel.cfg.
    EXPECT_TRUE(eventually([&] { return ks.keyerState("speed") == "40"; })) << ks.keyerState("speed");
    EXPECT_EQ(ks.st.stopWith(SIGTERM), 0) << ks.st.errors();
    EXPECT_FALSE(std::filesystem::exists(usual / "vantrel"));
}

} // namespace
