// SPDX-License-Identifier: GPL-3.0-or-later
// The operator's way in past a flood of strangers: a secure remote side
// (vantrel-headless with a key), and a flood of connections that say
// nothing from 1000 loopback addresses of the benchmark's own (127.1.x.y,
// each bound before it connects), one new connection a millisecond, each
// address holding its newest; meanwhile the operator's control point, with
// the key and no keyer of its own, opens its link again and again. It prints how long the operator
// took from Open to a secure link (a try a second, spread over the flood),
// beside the floor: the same with no flood, in the same run; and how many lines the remote side's connect log
// got for the flood. A short run floods from 100 addresses at 100 a second.
#include "benchrun.h"
#include "benchstation.h"
#include "support/loopback.h"

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int LINK_TIMEOUT_MS = 15000; // an operator not linked by then counts as locked out

int fail(const std::string &what)
{
    std::fprintf(stderr, "handshake flood benchmark: %s\n", what.c_str());
    return 1;
}

// How the flood runs.
struct FloodShape {
    int addresses; // sources, each holding its newest connection
    int perSecond; // new connections a second
};

// The stranger at index i: 127.1.x.y, never the operator's 127.0.0.1.
uint32_t strangerAddress(int i) { return htonl((127u << 24) | (1u << 16) | (static_cast<uint32_t>(i / 250) << 8) | (1u + i % 250)); }

// Strangers that connect to port and say nothing, at the shape's rate, from
// a thread of their own until stopped. Each address's older connection is
// dropped (with a reset, which leaves nothing waiting in the kernel) when it
// connects again.
class Flood {
public:
    Flood(int port, FloodShape shape) : port_(port), shape_(shape), held_(static_cast<size_t>(shape.addresses), -1) {}
    ~Flood() { stop(); }

    bool start()
    {
        stopFd_ = eventfd(0, EFD_CLOEXEC);
        timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
        if (stopFd_ < 0 || timerFd_ < 0)
            return false;
        const long periodNs = 1000000000L / shape_.perSecond;
        const itimerspec every = {{0, periodNs}, {0, periodNs}};
        if (timerfd_settime(timerFd_, 0, &every, nullptr) != 0)
            return false;
        thread_ = std::thread([this] { run(); });
        return true;
    }

    void stop()
    {
        if (thread_.joinable()) {
            const uint64_t one = 1;
            if (write(stopFd_, &one, sizeof one) != sizeof one)
                std::perror("eventfd");
            thread_.join();
        }
        for (int &fd : held_)
            drop(&fd);
        for (int *fd : {&stopFd_, &timerFd_})
            if (*fd >= 0) {
                close(*fd);
                *fd = -1;
            }
    }

    long opened() const { return opened_; }
    long failed() const { return failed_; }
    // Waits until every address has connected rounds times; false when that
    // took longer than timeoutMs.
    bool waitRounds(long rounds, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return roundDone_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return rounds_ >= rounds; });
    }

private:
    // A reset instead of a close that waits: the flood leaves no state.
    static void drop(int *fd)
    {
        if (*fd < 0)
            return;
        const linger reset = {1, 0};
        setsockopt(*fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        close(*fd);
        *fd = -1;
    }

    void connectNext()
    {
        int &fd = held_[next_];
        drop(&fd);
        fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = strangerAddress(static_cast<int>(next_));
        const sockaddr_in to = loopbackAddress(port_);
        if (bind(fd, reinterpret_cast<const sockaddr *>(&from), sizeof from) != 0 ||
            (connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
            ++failed_;
            drop(&fd);
        } else {
            ++opened_;
        }
        next_ = (next_ + 1) % held_.size();
        if (next_ == 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++rounds_;
            roundDone_.notify_all();
        }
    }

    void run()
    {
        pollfd p[2] = {{stopFd_, POLLIN, 0}, {timerFd_, POLLIN, 0}};
        while (poll(p, 2, -1) > 0 && !(p[0].revents & POLLIN)) {
            uint64_t due = 0;
            if (read(timerFd_, &due, sizeof due) != sizeof due)
                continue;
            for (uint64_t i = 0; i < due; ++i)
                connectNext();
        }
    }

    int port_;
    FloodShape shape_;
    std::vector<int> held_; // each address's newest connection
    size_t next_ = 0;
    std::atomic<long> opened_{0};
    std::atomic<long> failed_{0};
    std::mutex mutex_;
    std::condition_variable roundDone_;
    long rounds_ = 0; // every address connected this often; under mutex_
    int stopFd_ = -1;
    int timerFd_ = -1;
    std::thread thread_;
};

// The remote side's output, read by a thread of its own so that its pipe
// never fills: counts its connect log lines, and the clients that left.
class RemoteLog {
public:
    explicit RemoteLog(Child *c) : child_(c), thread_([this] { run(); }) {}
    ~RemoteLog()
    {
        running_ = false;
        thread_.join();
    }
    long lines() const { return lines_; }
    // Waits until n clients in all have left; false when they did not within
    // timeoutMs.
    bool waitClientsLeft(long n, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return left_ >= n; });
    }

private:
    void run()
    {
        std::string line;
        while (running_) {
            if (!child_readLine(child_, &line, 100) || line.rfind("append 1001 4003 ", 0) != 0)
                continue;
            ++lines_;
            if (line.find("Listening for the next client") != std::string::npos) {
                std::lock_guard<std::mutex> lock(mutex_);
                ++left_;
                changed_.notify_all();
            }
        }
    }

    Child *child_;
    std::atomic<bool> running_{true};
    std::atomic<long> lines_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    long left_ = 0; // under mutex_
    std::thread thread_;
};

// Opens the control point's link and waits for it: the milliseconds it
// took, or -1 when it did not link in time. Closes it again after, and
// waits until the remote side saw it go.
double timeToLink(BenchStation &control, RemoteLog &remoteLog, long *closes)
{
    const auto opened = Clock::now();
    control.send("click 4011");
    const bool linked = control.expect("text 1001 4069 Secure: bench", LINK_TIMEOUT_MS);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - opened).count();
    control.send("click 4011");
    if (!control.expect("text 1001 4076 Network Connection Closed"))
        return -1;
    if (linked && !remoteLog.waitClientsLeft(++*closes, LINK_TIMEOUT_MS))
        return -1;
    return linked ? ms : -1;
}

// The number of descriptors this process may hold raised to what the flood
// needs, or false.
bool allowDescriptors(int needed)
{
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0)
        return false;
    if (r.rlim_cur >= static_cast<rlim_t>(needed))
        return true;
    if (r.rlim_max < static_cast<rlim_t>(needed))
        return false;
    r.rlim_cur = static_cast<rlim_t>(needed);
    return setrlimit(RLIMIT_NOFILE, &r) == 0;
}

struct Figures {
    std::vector<double> ms; // each linked try
    int lockedOut = 0;      // tries that did not link in time
};

// n tries of the operator's; with a flood, each after the flood's next
// round (a second at the full run's rate), so that the tries spread over
// it.
Figures tries(BenchStation &control, RemoteLog &remoteLog, long *closes, int n, Flood *flood)
{
    Figures f;
    for (int i = 0; i < n; ++i) {
        if (flood && !flood->waitRounds(i + 2, LINK_TIMEOUT_MS)) {
            ++f.lockedOut;
            continue;
        }
        const double ms = timeToLink(control, remoteLog, closes);
        if (ms < 0)
            ++f.lockedOut;
        else
            f.ms.push_back(ms);
    }
    return f;
}

void printFigures(const char *what, const Figures &f)
{
    if (f.ms.empty()) {
        std::printf("%s: never linked in %d tries\n", what, f.lockedOut);
        return;
    }
    std::printf("%s: Open to a secure link over %zu tries: p50 %.0f ms, max %.0f ms; not linked within %d s: %d\n", what,
                f.ms.size(), bench_percentile(f.ms, 0.5), bench_percentile(f.ms, 1.0), LINK_TIMEOUT_MS / 1000, f.lockedOut);
}

// The operator's tries under one flood, printed beside the floor; false
// when the flood could not run.
bool underFlood(int port, FloodShape shape, int n, BenchStation &control, RemoteLog &remoteLog, long *closes,
                const Figures &floor)
{
    Flood flood(port, shape);
    if (!flood.start())
        return false;
    const long linesBefore = remoteLog.lines();
    const auto floodStart = Clock::now();
    const Figures attacked = tries(control, remoteLog, closes, n, &flood);
    flood.stop();
    const double floodSeconds = std::chrono::duration<double>(Clock::now() - floodStart).count();
    const long floodLines = remoteLog.lines() - linesBefore;

    std::printf("a flood from %d addresses, %d new connections a second (%ld opened, %ld failed to open):\n",
                shape.addresses, shape.perSecond, flood.opened(), flood.failed());
    printFigures("  the operator", attacked);
    std::printf("  the remote side's connect log: %ld lines in the %.1f s of the flood (%.1f a second)\n", floodLines,
                floodSeconds, static_cast<double>(floodLines) / floodSeconds);
    if (!attacked.ms.empty())
        std::printf("  against the floor: p50 ratio %.2f, max ratio %.2f\n",
                    bench_percentile(attacked.ms, 0.5) / bench_percentile(floor.ms, 0.5),
                    bench_percentile(attacked.ms, 1.0) / bench_percentile(floor.ms, 1.0));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const bool shortRun = bench_shortRun(argc, argv);
    // The flood asked for, and one five times as fast.
    const std::vector<FloodShape> floods =
        shortRun ? std::vector<FloodShape>{{100, 100}} : std::vector<FloodShape>{{1000, 1000}, {1000, 5000}};
    const int n = shortRun ? 2 : 10;
    if (!allowDescriptors(1000 + 256))
        return fail("cannot hold enough descriptors (RLIMIT_NOFILE)");

    const int port = freeLoopbackPort();
    BenchStation remote, control;
    bench_giveKey(remote.dir);
    bench_giveKey(control.dir);
    std::string why;
    if (!remote.start([&](StationConfig &c) { bench_linkTo(c, NETCFG_SERVER | NETCFG_IP_OVERRIDE | ROLE_REMOTESIDE, port); }, &why))
        return fail(why);
    remote.send("click 4011");
    if (!remote.expect(BENCH_LISTENING))
        return fail("the remote side does not listen");
    if (!control.start([&](StationConfig &c) { bench_linkTo(c, NETCFG_CLIENT | NETCFG_NO_LOCAL_PORT | ROLE_CONTROLPOINT, port); },
                       &why))
        return fail(why);

    auto remoteLog = std::make_unique<RemoteLog>(&remote.child);
    long closes = 0;
    const Figures floor = tries(control, *remoteLog, &closes, n, nullptr);
    if (floor.ms.empty())
        return fail("the operator never linked, even with no flood");
    printFigures("floor, no flood", floor);
    for (const FloodShape &shape : floods)
        if (!underFlood(port, shape, n, control, *remoteLog, &closes, floor))
            return fail("the flood did not start");
    remoteLog.reset();
    if (control.finish() != 0 || remote.finish() != 0)
        return fail("a station did not end cleanly");
    return 0;
}
