// SPDX-License-Identifier: GPL-3.0-or-later
// The service manager's notification socket, with this test in the
// manager's part: the addresses NOTIFY_SOCKET may give, one datagram a
// message, no wait for a manager that does not read, and the watchdog's
// variables.
#include "platform/svcnotify.h"
#include "support/svcmanager.h"
#include "support/tempdir.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>

namespace {

// Sets or unsets one variable of this process's environment for the length
// of a test (the tests run on one thread).
class EnvVar {
public:
    EnvVar(const char *variable, const std::optional<std::string> &value) : name(variable)
    {
        if (const char *old = std::getenv(name))
            before = old;
        put(value);
    }
    ~EnvVar() { put(before); }
    EnvVar(const EnvVar &) = delete;
    EnvVar &operator=(const EnvVar &) = delete;

private:
    void put(const std::optional<std::string> &value)
    {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    const char *name;
    std::optional<std::string> before;
};

class SvcNotify : public ::testing::Test {
protected:
    void TearDown() override { svcnotify_close(); }
};

// The two kinds of address a manager gives.
struct AddressCase {
    const char *name;
    bool abstract;
};

class ManagerAddress : public SvcNotify, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(ManagerAddress, EachMessageArrivesAsOneDatagram)
{
    TempDir dir;
    ServiceManagerSocket manager;
    const std::string at = GetParam().abstract ? "@vantrel-test-" + std::to_string(getpid()) : dir / "notify";
    ASSERT_TRUE(manager.listenAt(at));
    EnvVar socket("NOTIFY_SOCKET", at);
    std::string why;
    ASSERT_TRUE(svcnotify_open(&why)) << why;
    EXPECT_TRUE(svcnotify_active());
    EXPECT_TRUE(svcnotify_send("READY=1\nSTATUS=Keyer: closed; link: down\n"));
    EXPECT_TRUE(svcnotify_send("WATCHDOG=1\n"));
    ASSERT_TRUE(manager.waitForLine("WATCHDOG=1")) << manager.transcript();
    ASSERT_EQ(manager.messages.size(), 2u);
    EXPECT_EQ(manager.messages[0], "READY=1\nSTATUS=Keyer: closed; link: down\n");
    EXPECT_EQ(manager.messages[1], "WATCHDOG=1\n");
    // Nothing of the environment changes: a program the station started
    // would find the same manager.
    EXPECT_STREQ(std::getenv("NOTIFY_SOCKET"), at.c_str());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ManagerAddress,
                         ::testing::Values(AddressCase{"Path", false}, AddressCase{"Abstract", true}),
                         [](const auto &row) { return std::string(row.param.name); });

// The socket descriptors this process holds.
std::set<int> openSockets()
{
    std::set<int> fds;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(entry.path(), ec).string().starts_with("socket:"))
            fds.insert(std::stoi(entry.path().filename().string()));
    }
    return fds;
}

// The socket is the program's alone: a program it starts does not inherit it.
TEST_F(SvcNotify, SocketIsClosedOnExec)
{
    TempDir dir;
    ServiceManagerSocket manager;
    ASSERT_TRUE(manager.listenAt(dir / "notify"));
    EnvVar socket("NOTIFY_SOCKET", manager.address);
    const std::set<int> before = openSockets();
    std::string why;
    ASSERT_TRUE(svcnotify_open(&why)) << why;
    std::set<int> made;
    std::ranges::set_difference(openSockets(), before, std::inserter(made, made.end()));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(fcntl(*made.begin(), F_GETFD) & FD_CLOEXEC);
}

struct UnusableCase {
    const char *name;
    std::optional<std::string> value; // NOTIFY_SOCKET; unset without one
    bool said;                        // the reason is given (an unset or empty variable needs none)
};

class UnusableAddress : public SvcNotify, public ::testing::WithParamInterface<UnusableCase> {};

// Without a usable address there is no manager, and a send does nothing.
TEST_P(UnusableAddress, NoManagerAndSendsGoNowhere)
{
    EnvVar socket("NOTIFY_SOCKET", GetParam().value);
    std::string why = "left over";
    EXPECT_FALSE(svcnotify_open(&why));
    EXPECT_EQ(!why.empty(), GetParam().said) << why;
    EXPECT_FALSE(svcnotify_active());
    EXPECT_FALSE(svcnotify_send("READY=1\n"));
}

INSTANTIATE_TEST_SUITE_P(Values, UnusableAddress,
                         ::testing::Values(UnusableCase{"Unset", std::nullopt, false},
                                           UnusableCase{"Empty", std::string(), false},
                                           UnusableCase{"Relative", std::string("run/notify"), true},
                                           UnusableCase{"AtAlone", std::string("@"), true},
                                           UnusableCase{"PathTooLong", "/" + std::string(120, 'n'), true}),
                         [](const auto &row) { return std::string(row.param.name); });

// A manager that takes no more (its queue full) or has gone never holds
// the station up: the send fails at once.
TEST_F(SvcNotify, ManagerThatDoesNotReadNeverHoldsTheSender)
{
    TempDir dir;
    auto manager = std::make_unique<ServiceManagerSocket>();
    ASSERT_TRUE(manager->listenAt(dir / "notify"));
    EnvVar socket("NOTIFY_SOCKET", manager->address);
    std::string why;
    ASSERT_TRUE(svcnotify_open(&why)) << why;
    const std::string status = "STATUS=" + std::string(1000, 's') + "\n";
    int sent = 0;
    while (sent < 100000 && svcnotify_send(status))
        ++sent;
    EXPECT_LT(sent, 100000) << "the manager's queue never filled";
    EXPECT_EQ(errno, EAGAIN);
    manager.reset(); // closed, and its path removed
    EXPECT_FALSE(svcnotify_send("WATCHDOG=1\n"));
}

struct WatchdogCase {
    const char *name;
    std::optional<std::string> usec, pid; // "self": this process's id
    uint64_t expected;
};

class Watchdog : public ::testing::TestWithParam<WatchdogCase> {};

TEST_P(Watchdog, IntervalIsTakenWhenItIsThisProcesss)
{
    const WatchdogCase &c = GetParam();
    std::optional<std::string> pid = c.pid;
    if (pid == "self")
        pid = std::to_string(getpid());
    EnvVar usec("WATCHDOG_USEC", c.usec);
    EnvVar owner("WATCHDOG_PID", pid);
    EXPECT_EQ(svcnotify_watchdogUsec(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Variables, Watchdog,
                         ::testing::Values(WatchdogCase{"None", std::nullopt, std::nullopt, 0},
                                           WatchdogCase{"NoPid", "60000000", std::nullopt, 60000000},
                                           WatchdogCase{"OwnPid", "60000000", "self", 60000000},
                                           WatchdogCase{"OtherPid", "60000000", "1", 0},
                                           WatchdogCase{"PidNotANumber", "60000000", "me", 0},
                                           WatchdogCase{"UsecNotANumber", "60s", std::nullopt, 0},
                                           WatchdogCase{"UsecEmpty", "", std::nullopt, 0}),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
