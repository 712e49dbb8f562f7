// SPDX-License-Identifier: GPL-3.0-or-later
// Idle cost of a station: wake-ups per second of every thread of a
// vantrel-headless process (voluntary context switches), over 10 s each (1 s
// in a short run), in five states:
//   - its keyer open, nothing to send;
//   - a message run waiting for flow (the keyer paused and holding the flow);
//   - its keyer unplugged: waiting for the keyer's port to come back;
//   - a control point and a remote side linked on 127.0.0.1, nobody keying
//     (both stations counted);
//   - a control point whose server is not there, trying again and again.
// The floor beside them: the heartbeat timer's own tick, 0.5 per second.
#include "benchrun.h"
#include "benchstation.h"
#include "support/counters.h"
#include "support/loopback.h"

#include <cstring>

static int fail(const std::string &what)
{
    std::fprintf(stderr, "idle benchmark: %s\n", what.c_str());
    return 1;
}

// Wake-ups per second of the station over seconds.
static double wakeupsPerSecond(const BenchStation &s, int seconds)
{
    const long before = processWakeups(s.child.pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return static_cast<double>(processWakeups(s.child.pid) - before) / seconds;
}

int main(int argc, char **argv)
{
    const int seconds = bench_shortRun(argc, argv) ? 1 : 10;
    std::string why;

    BenchStation single;
    if (!single.start([](StationConfig &c) { std::strcpy(c.msg1Buf, "PARIS PARIS PARIS PARIS PARIS PARIS PARIS PARIS PARIS"); }, &why))
        return fail(why);
    single.send("click 4011");
    if (!single.expect("text 1001 4078 Local Zarn2 V23 OnLine"))
        return fail("the keyer did not open");
    single.keyer.waitLine(22, 5000);
    single.startDraining();
    const double open = wakeupsPerSecond(single, seconds);
    // The keyer reports flow stop: the run fills the ring and then waits. The
    // keyer answers the station's question whether it is still there (its
    // pot, every few seconds of silence while text waits), as a real one.
    single.keyer.answerPotRequests(0x8F);
    single.keyer.send({0xC1});
    single.send("click 4002");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double waiting = wakeupsPerSecond(single, seconds);
    single.keyer.unplug();
    std::this_thread::sleep_for(std::chrono::seconds(3)); // the loss, the keyer let go, the wait begun
    const double keyerAway = wakeupsPerSecond(single, seconds);
    if (single.finish() != 0)
        return fail("the station did not end cleanly");

    const int port = freeLoopbackPort();
    BenchStation remote, control;
    if (!remote.start([&](StationConfig &c) { bench_linkTo(c, NETCFG_SERVER | NETCFG_IP_OVERRIDE | ROLE_REMOTESIDE, port); }, &why) ||
        !control.start([&](StationConfig &c) { bench_linkTo(c, NETCFG_CLIENT | ROLE_CONTROLPOINT, port); }, &why))
        return fail(why);
    remote.send("click 4011");
    if (!remote.expect(BENCH_LISTENING))
        return fail("the remote side does not listen");
    control.send("click 4011");
    if (!control.expect("text 1001 4076 Connected to server."))
        return fail("the link did not come up");
    remote.startDraining();
    control.startDraining();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long controlBefore = processWakeups(control.child.pid);
    const double remoteIdle = wakeupsPerSecond(remote, seconds);
    const double controlIdle = static_cast<double>(processWakeups(control.child.pid) - controlBefore) / seconds;
    const bool ended = control.finish() == 0 && remote.finish() == 0;

    BenchStation lonely;
    if (!lonely.start([&](StationConfig &c) { bench_linkTo(c, NETCFG_CLIENT | ROLE_CONTROLPOINT, freeLoopbackPort()); }, &why))
        return fail(why);
    lonely.send("click 4011");
    if (!lonely.expect("text 1001 4076 Reconnecting in 2 s"))
        return fail("the control point does not try again");
    lonely.startDraining();
    const double reconnecting = wakeupsPerSecond(lonely, seconds);
    if (lonely.finish() != 0)
        return fail("the lone control point did not end cleanly");

    std::printf("wake-ups per second over %d s (floor: the heartbeat tick, 0.50):\n", seconds);
    std::printf("  keyer open, idle:                    %.2f\n", open);
    std::printf("  message waiting for flow:            %.2f\n", waiting);
    std::printf("  keyer unplugged, waiting for it:     %.2f\n", keyerAway);
    std::printf("  linked pair, idle: control point     %.2f\n", controlIdle);
    std::printf("                     remote side       %.2f\n", remoteIdle);
    std::printf("  control point trying to reconnect:   %.2f\n", reconnecting);
    return ended ? 0 : fail("a station of the pair did not end cleanly");
}
