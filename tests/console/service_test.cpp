// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-headless --serve and its service manager, with this test in the
// manager's part: a datagram socket of the test's own in NOTIFY_SOCKET. The
// station says READY=1 once it serves, keeps STATUS= with its keyer's and
// its link's state, sends WATCHDOG=1 on its heartbeat, and STOPPING=1 when
// it is stopped; a station that cannot serve says why and ends with status
// 1, never ready, so that the manager starts it again.
#include "keyed_station.h"
#include "raw_peer.h"
#include "support/loopback.h"
#include "support/svcmanager.h"

#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The manager keeps a watchdog of a minute on the station, as the unit asks.
const std::string WATCHDOG = "WATCHDOG_USEC=60000000";

bool isStatus(const std::string &line, const std::string &text) { return line == "STATUS=" + text; }

// The last status line received so far.
std::string lastStatus(const ServiceManagerSocket &m)
{
    for (auto it = m.lines.rbegin(); it != m.lines.rend(); ++it)
        if (it->starts_with("STATUS="))
            return it->substr(7);
    return "";
}

bool waitStatus(ServiceManagerSocket &m, const std::string &text, int timeoutMs = 5000)
{
    return m.waitFor([&](const std::string &line) { return isStatus(line, text); }, timeoutMs);
}

class ServiceManager : public ::testing::Test {
protected:
    TempDir dir;
    ServiceManagerSocket manager;

    void SetUp() override { ASSERT_TRUE(manager.listenAt(dir / "notify")); }
};

// A remote side: ready once it listens, with its keyer online; the status
// follows a client's coming and going and the keyer's loss; the watchdog
// hears of every heartbeat; a stop says it stops.
TEST_F(ServiceManager, ServingRemoteSideIsReadyAndKeepsItsStatus)
{
    KeyedStation rs;
    const int port = freeLoopbackPort();
    rs.configure([&](StationConfig &c) { linkOnLoopback(c, NETCFG_SERVER | NETCFG_IP_OVERRIDE | ROLE_REMOTESIDE, port); });
    ASSERT_TRUE(rs.startKeyer());
    ASSERT_TRUE(rs.st.start({"--serve"}, CHILD_INPUT_CLOSED, {manager.environment(), WATCHDOG}));
    const std::string listening = "link: listening on port " + std::to_string(port);
    ASSERT_TRUE(manager.waitForLine("READY=1")) << manager.transcript();
    EXPECT_EQ(lastStatus(manager), "Keyer: Zarn2 V23 online on com1; " + listening) << manager.transcript();
    EXPECT_TRUE(manager.waitForLine("WATCHDOG=1")) << manager.transcript();

    RawPeer client;
    ASSERT_TRUE(client.connectTo(port));
    EXPECT_TRUE(waitStatus(manager, "Keyer: Zarn2 V23 online on com1; link: connected to a client")) << manager.transcript();
    client.leave();
    EXPECT_TRUE(waitStatus(manager, "Keyer: Zarn2 V23 online on com1; " + listening)) << manager.transcript();
    child_stop(&rs.sim);
    EXPECT_TRUE(waitStatus(manager, "Keyer: lost from com1; " + listening)) << manager.transcript();

    EXPECT_EQ(rs.st.stopWith(SIGTERM), 0) << rs.st.errors();
    manager.readWaiting();
    EXPECT_EQ(manager.lines.back(), "STOPPING=1") << manager.transcript();
    EXPECT_EQ(std::count(manager.lines.begin(), manager.lines.end(), "READY=1"), 1) << manager.transcript();
}

// An unattended client is ready while it tries to reach its server: trying
// is its work. Its status says that it is not linked until it is.
TEST_F(ServiceManager, ClientIsReadyWhileItTriesAndSaysWhenItLinks)
{
    KeyedStation cp;
    const int port = freeLoopbackPort();
    cp.configure([&](StationConfig &c) { linkOnLoopback(c, NETCFG_CLIENT | NETCFG_NO_LOCAL_PORT | ROLE_CONTROLPOINT, port); });
    ASSERT_TRUE(cp.st.start({"--serve"}, CHILD_INPUT_CLOSED, {manager.environment()}));
    const std::string peer = "127.0.0.1 port " + std::to_string(port);
    ASSERT_TRUE(manager.waitForLine("READY=1")) << manager.transcript();
    EXPECT_EQ(lastStatus(manager), "Keyer: none (its port is disabled); link: not linked, trying " + peer)
        << manager.transcript();
    const int listening = loopbackListener(port);
    ASSERT_GE(listening, 0);
    EXPECT_TRUE(waitStatus(manager, "Keyer: none (its port is disabled); link: connected to " + peer, 10000))
        << manager.transcript();
    close(listening);
    EXPECT_EQ(cp.st.stopWith(SIGTERM), 0) << cp.st.errors();
}

// A keyer that is not there yet does not keep the station from serving: it
// listens, is ready, and its status says that it waits for its keyer, until
// the keyer comes.
TEST_F(ServiceManager, AbsentKeyerIsAwaitedWhileTheStationServes)
{
    KeyedStation rs;
    const int port = freeLoopbackPort();
    rs.configure([&](StationConfig &c) { linkOnLoopback(c, NETCFG_SERVER | NETCFG_IP_OVERRIDE | ROLE_REMOTESIDE, port); });
    ASSERT_FALSE(rs.st.dir.linkPort(1, rs.st.dir / "no-keyer-here").empty());
    ASSERT_TRUE(rs.st.start({"--serve"}, CHILD_INPUT_CLOSED, {manager.environment()}));
    const std::string listening = "link: listening on port " + std::to_string(port);
    ASSERT_TRUE(manager.waitForLine("READY=1")) << manager.transcript();
    EXPECT_EQ(lastStatus(manager), "Keyer: not attached, waiting for com1; " + listening) << manager.transcript();
    ASSERT_TRUE(rs.startKeyer()); // its link takes the place of the one to nowhere
    EXPECT_TRUE(waitStatus(manager, "Keyer: Zarn2 V23 online on com1; " + listening, 15000)) << manager.transcript();
    EXPECT_EQ(rs.st.stopWith(SIGTERM), 0) << rs.st.errors();
}

// A station that cannot serve: what is wrong, and what its journal and its
// status say of it.
struct CannotServeCase {
    const char *name;
    std::function<void(KeyedStation &, int port)> prepare; // the configuration, and what else is wrong
    std::vector<std::string> journal;                      // its lines, in order ("%p": the port)
    const char *status;                                    // after "Cannot serve: "
};

// The remote side at 127.0.0.1:port, with its keyer on zarnsim.
void remoteSideWithKeyer(KeyedStation &ks, int port)
{
    ks.configure([&](StationConfig &c) { linkOnLoopback(c, NETCFG_SERVER | NETCFG_IP_OVERRIDE | ROLE_REMOTESIDE, port); });
    ASSERT_TRUE(ks.startKeyer());
}

const CannotServeCase cannotServeCases[] = {
    {"PortInUse",
     [](KeyedStation &ks, int port) {
         remoteSideWithKeyer(ks, port);
         // The test holds the port. Kept open until the process ends.
         ASSERT_GE(loopbackListener(port), 0);
     },
     {"bind() failed.", "127.0.0.1 port %p: Address already in use"},
     "the link could not be started"},
    {"NoAddressToListenOn",
     [](KeyedStation &ks, int port) {
         ks.configure([&](StationConfig &c) {
             linkOnLoopback(c, NETCFG_SERVER | NETCFG_IP_OVERRIDE | NETCFG_NO_LOCAL_PORT | ROLE_REMOTESIDE, port);
             std::strcpy(c.IPaddress, "192.0.2.1"); // a documentation address, none of this machine's
         });
     },
     {"bind() failed.", "192.0.2.1 port %p: Cannot assign requested address"},
     "the link could not be started"},
    {"ClientAddressNotLegal",
     [](KeyedStation &ks, int port) {
         ks.configure([&](StationConfig &c) {
             linkOnLoopback(c, NETCFG_CLIENT | NETCFG_NO_LOCAL_PORT | ROLE_CONTROLPOINT, port);
             std::strcpy(c.IPaddress, "2host");
         });
     },
     {"The IPv4 address entered is not legal"},
     "the link could not be started"},
    {"KeysOthersMayRead",
     [](KeyedStation &ks, int port) {
         ks.configure([&](StationConfig &c) {
             linkOnLoopback(c, NETCFG_SERVER | NETCFG_IP_OVERRIDE | NETCFG_NO_LOCAL_PORT | ROLE_REMOTESIDE, port);
         });
         writeLinkKeys(ks.st.dir, TEST_LINK_KEY + "\n");
         ASSERT_EQ(chmod(ks.st.dir.linkKeysFile().c_str(), 0644), 0);
     },
     {},
     "the link could not be started"},
    {"NothingToServe",
     [](KeyedStation &ks, int) { ks.configure([](StationConfig &c) { c.netCfg = NETCFG_NO_LOCAL_PORT; }); },
     {},
     "nothing to serve: the keyer's port is disabled and the network is off"},
};

class CannotServe : public ServiceManager, public ::testing::WithParamInterface<CannotServeCase> {};

std::string withPort(std::string line, int port)
{
    const size_t at = line.find("%p");
    return at == std::string::npos ? line : line.replace(at, 2, std::to_string(port));
}

TEST_P(CannotServe, SaysWhyAndEndsWithAFailure)
{
    const CannotServeCase &c = GetParam();
    KeyedStation ks;
    const int port = freeLoopbackPort();
    ASSERT_NO_FATAL_FAILURE(c.prepare(ks, port));
    ASSERT_TRUE(ks.st.start({"--serve"}, CHILD_INPUT_CLOSED, {manager.environment()}));
    for (const std::string &line : c.journal)
        EXPECT_TRUE(ks.st.expect(withPort(line, port))) << ks.st.errors();
    const std::string why = std::string("Cannot serve: ") + c.status;
    EXPECT_TRUE(ks.st.expect(why + ". The station ends with a failure, for its service manager to start it again."));
    EXPECT_EQ(child_wait(&ks.st.child, 10000), 1) << ks.st.errors();
    EXPECT_TRUE(ks.st.child.lines.back().starts_with("Stopped: ")) << ks.st.child.lines.back();
    manager.readWaiting();
    EXPECT_EQ(lastStatus(manager), why) << manager.transcript();
    EXPECT_EQ(std::count(manager.lines.begin(), manager.lines.end(), "READY=1"), 0) << manager.transcript();
}

INSTANTIATE_TEST_SUITE_P(Stations, CannotServe, ::testing::ValuesIn(cannotServeCases),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
