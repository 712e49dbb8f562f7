// SPDX-License-Identifier: GPL-3.0-or-later
// Keystroke at the control point to byte on the remote side's keyer line,
// over the link on 127.0.0.1: two vantrel-headless stations with fake
// keyers, 1000 characters typed one at a time (50 in a short run), over the
// plain link and then over the secure link (both stations holding one key).
// The floor beside them: a bare 20-byte round trip over a loopback TCP
// connection, measured in the same run.
#include "benchrun.h"
#include "benchstation.h"
#include "support/loopback.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int fail(const std::string &what)
{
    std::fprintf(stderr, "link latency benchmark: %s\n", what.c_str());
    return 1;
}

// Round trips of 20 bytes over a loopback TCP connection to an echoing
// thread, in microseconds.
std::vector<double> loopbackRoundTrips(int n)
{
    std::vector<double> rtt;
    const int port = freeLoopbackPort();
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in sa = loopbackAddress(port);
    const int one = 1;
    setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(server, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) != 0 || listen(server, 1) != 0)
        return rtt;
    std::thread echo([server] {
        const int fd = accept(server, nullptr, nullptr);
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        char buf[20];
        while (recv(fd, buf, sizeof buf, MSG_WAITALL) == 20)
            send(fd, buf, sizeof buf, 0);
        close(fd);
    });
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (connect(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) == 0) {
        char buf[20] = {};
        for (int i = 0; i < n; ++i) {
            const auto t = Clock::now();
            send(fd, buf, sizeof buf, 0);
            if (recv(fd, buf, sizeof buf, MSG_WAITALL) != 20)
                break;
            rtt.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
        }
    }
    close(fd);
    echo.join();
    close(server);
    return rtt;
}

// Keystroke to remote keyer line for chars characters over a fresh pair of
// stations, plain or secure; empty with *why when the run failed.
std::vector<double> keystrokeLatencies(int chars, bool secure, std::string *why)
{
    const int port = freeLoopbackPort();
    BenchStation remote, control;
    if (secure) {
        bench_giveKey(remote.dir);
        bench_giveKey(control.dir);
    }
    if (!remote.start([&](StationConfig &c) { bench_linkTo(c, NETCFG_SERVER | NETCFG_IP_OVERRIDE | ROLE_REMOTESIDE, port); }, why))
        return {};
    remote.send("click 4011");
    if (!remote.expect(BENCH_LISTENING)) {
        *why = "the remote side does not listen";
        return {};
    }
    if (!control.start([&](StationConfig &c) { bench_linkTo(c, NETCFG_CLIENT | ROLE_CONTROLPOINT, port); }, why))
        return {};
    control.send("click 4011");
    if (!control.expect("text 1001 4076 Connected to server.") || !control.expect("text 1001 4079 Remote Zarn Ver:23")) {
        *why = "the link did not come up";
        return {};
    }
    remote.startDraining();
    control.startDraining();
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the settings loads go out

    std::vector<double> latency;
    for (int i = 0; i < chars && latency.size() == static_cast<size_t>(i); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const size_t before = remote.keyer.line().size();
        const auto typed = Clock::now();
        control.send("key 4003 E");
        if (remote.keyer.waitLine(before + 1, 2000))
            latency.push_back(std::chrono::duration<double, std::micro>(remote.keyer.arrivals()[before] - typed).count());
    }
    const int controlEnd = control.finish();
    const int remoteEnd = remote.finish();
    if (latency.size() != static_cast<size_t>(chars)) {
        *why = "a character never reached the remote keyer";
        return {};
    }
    if (controlEnd != 0 || remoteEnd != 0) {
        *why = "a station did not end cleanly";
        return {};
    }
    return latency;
}

void printLatency(const char *link, const std::vector<double> &latency)
{
    std::printf("keystroke at the control point to the remote keyer's line, %s link, over %zu characters: p50 %.0f us, "
                "p99 %.0f us, max %.0f us\n",
                link, latency.size(), bench_percentile(latency, 0.50), bench_percentile(latency, 0.99),
                bench_percentile(latency, 1.0));
}

} // namespace

int main(int argc, char **argv)
{
    const int chars = bench_shortRun(argc, argv) ? 50 : 1000;
    std::string why;
    const std::vector<double> plain = keystrokeLatencies(chars, false, &why);
    if (plain.empty())
        return fail(why);
    const std::vector<double> secure = keystrokeLatencies(chars, true, &why);
    if (secure.empty())
        return fail("secure link: " + why);
    const std::vector<double> floor = loopbackRoundTrips(chars);
    if (floor.empty())
        return fail("no loopback round trip");
    printLatency("plain", plain);
    printLatency("secure", secure);
    std::printf("secure against plain: p50 ratio %.2f, p99 ratio %.2f\n",
                bench_percentile(secure, 0.50) / bench_percentile(plain, 0.50),
                bench_percentile(secure, 0.99) / bench_percentile(plain, 0.99));
    std::printf("floor, a bare 20-byte loopback TCP round trip: p50 %.0f us, p99 %.0f us; p99 ratio %.1f\n",
                bench_percentile(floor, 0.50), bench_percentile(floor, 0.99),
                bench_percentile(plain, 0.99) / bench_percentile(floor, 0.99));
    return 0;
}
