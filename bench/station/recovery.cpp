// SPDX-License-Identifier: GPL-3.0-or-later
// Recovery from faults, with nobody at either station: a linked pair on
// 127.0.0.1, a control point in the window and a remote side unattended
// (--serve), each with zarnsim as its keyer, the control point reaching the
// remote side through a relay of this process (support/linkrelay.h). For
// each fault it prints how long the fault lasted and, from its end, the time
// until the journal or the window says the station healed and until keying
// works again (a character typed at the control point reaches the remote
// keyer's line):
//   - the remote keyer unplugged (zarnsim ended) and plugged in again at the
//     same link 2 s later;
//   - the remote keyer hung (zarnsim stopped) for 12 s while text waited,
//     then going on (not in a short run: the station waits 4 s of silence
//     before it asks the keyer);
//   - the remote side killed and started again at once;
//   - the network partitioned for 30 s (3 s in a short run);
//   - the remote side's service restarted (stopped, then started again).
// The floor beside them: a character typed at the linked pair before any
// fault, to the remote keyer's line.
#include "benchrun.h"
#include "benchsim.h"
#include "benchstation.h"
#include "support/child.h"
#include "support/configfolder.h"
#include "support/linkrelay.h"
#include "support/loopback.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A station's answer on a loaded machine, and the longest heal waited for.
constexpr int ANSWER_MS = 15000;
constexpr int HEAL_MS = 120000;

const std::string CP_LINKED = "text 1001 4076 Connected to server.";
const std::string CP_REMOTE_KEYER = "text 1001 4079 Remote Zarn Ver:23";
const std::string RS_LINKED = "Network: Connected to Client.";
const std::string RS_KEYER_BACK = "Keyer back: ";

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

class Recovery {
public:
    Recovery(const std::string &keyer, bool shortRun) : model(keyer), brief(shortRun) {}
    bool run(std::string *why);

private:
    struct Figures {
        const char *fault;
        double lasted, said, keyed; // ms; said and keyed from the fault's end
    };

    bool startRemoteKeyer(std::string *why);
    bool startRemote(std::string *why);
    bool startControl(std::string *why);
    double keyOne();
    bool measure(const char *fault, const std::function<bool()> &cause, const std::function<bool()> &end,
                 const std::function<bool()> &said, std::string *why);
    bool remoteSays(const std::string &line, bool prefix = false);
    bool controlSays(const std::string &line) { return child_waitLine(&control, line, HEAL_MS); }
    void print(double floor) const;

    const std::string model;
    const bool brief;
    ConfigFolder remoteDir, controlDir;
    BenchSim remoteKeyer, controlKeyer;
    LinkRelay relay;
    Child remote, control;
    int port = freeLoopbackPort();
    char probe = 'A'; // the next character typed to see keying work
    std::vector<Figures> figures;
};

bool Recovery::startRemoteKeyer(std::string *why)
{
    remoteDir.make();
    return remoteKeyer.start(remoteDir.path, {"--model", model, "--link", remoteDir.portLink(1)}, why);
}

bool Recovery::startRemote(std::string *why)
{
    *why = "the remote side did not start";
    return child_start(&remote, {programPath("vantrel-headless"), "--serve"}, {"XDG_CONFIG_HOME=" + remoteDir.path},
                       remoteDir / "stderr.txt", CHILD_INPUT_CLOSED);
}

bool Recovery::startControl(std::string *why)
{
    controlDir.make();
    StationConfig cfg;
    setFirstStartConfig(&cfg);
    bench_linkTo(cfg, NETCFG_CLIENT | ROLE_CONTROLPOINT, relay.port());
    controlDir.writeConfig(&cfg, sizeof cfg);
    if (!controlKeyer.start(controlDir.path, {"--model", model, "--link", controlDir.portLink(1)}, why))
        return false;
    *why = "the control point did not start";
    if (!child_start(&control, {programPath("vantrel-headless")}, {"XDG_CONFIG_HOME=" + controlDir.path}) ||
        !child_waitLine(&control, "open 1001", ANSWER_MS))
        return false;
    child_write(&control, "click 4011\n");
    *why = "the link did not come up";
    return controlSays(CP_LINKED) && remoteSays(RS_LINKED);
}

bool Recovery::remoteSays(const std::string &line, bool prefix)
{
    return child_waitLine(&remote, line, HEAL_MS, prefix);
}

// Types one character at the control point, again every 200 ms while it is
// refused or lost, until it reaches the remote keyer's line: the ms from the
// call, or -1 when none came.
double Recovery::keyOne()
{
    const Clock::time_point start = Clock::now();
    while (msSince(start) < HEAL_MS) {
        const char ch = probe;
        probe = probe == 'Z' ? 'A' : static_cast<char>(probe + 1);
        const size_t before = remoteKeyer.received().size();
        child_write(&control, std::string("key 4003 ") + static_cast<char>(ch + 'a' - 'A') + "\n");
        if (remoteKeyer.waitReceived([&](const Bytes &b) {
                return std::find(b.begin() + static_cast<long>(std::min(before, b.size())), b.end(), ch) != b.end();
            }, 200))
            return msSince(start);
    }
    return -1;
}

// One fault: cause() makes it, end() ends it (the fault lasted from the one
// to the other), said() waits for the line that says it healed.
bool Recovery::measure(const char *fault, const std::function<bool()> &cause, const std::function<bool()> &end,
                       const std::function<bool()> &said, std::string *why)
{
    const Clock::time_point began = Clock::now();
    *why = std::string(fault) + ": the fault could not be made";
    if (!cause() || !end())
        return false;
    const Clock::time_point ended = Clock::now();
    Figures f{fault, std::chrono::duration<double, std::milli>(ended - began).count(), 0, 0};
    *why = std::string(fault) + ": no line said the station healed";
    if (!said())
        return false;
    f.said = msSince(ended);
    const double typed = keyOne();
    *why = std::string(fault) + ": keying did not work again";
    if (typed < 0)
        return false;
    f.keyed = msSince(ended);
    figures.push_back(f);
    return true;
}

bool Recovery::run(std::string *why)
{
    StationConfig cfg;
    setFirstStartConfig(&cfg);
    bench_linkTo(cfg, NETCFG_SERVER | NETCFG_IP_OVERRIDE | ROLE_REMOTESIDE, port);
    remoteDir.make();
    remoteDir.writeConfig(&cfg, sizeof cfg);
    if (!startRemoteKeyer(why) || !startRemote(why) || !remoteSays("Activate Async Mode") ||
        !relay.start(port, why) || !startControl(why))
        return false;
    const double floor = keyOne();
    auto pause = [](int ms) {
        std::this_thread::sleep_for(milliseconds(ms));
        return true;
    };
    auto keyerBack = [&] { return remoteSays(RS_KEYER_BACK, true) && controlSays(CP_REMOTE_KEYER); };
    auto relinked = [&] { return remoteSays(RS_LINKED); };
    auto stopRemote = [&](int sig) {
        kill(remote.pid, sig);
        return child_wait(&remote, ANSWER_MS) >= 0;
    };

    if (!measure("keyer unplugged for 2 s", [&] { remoteKeyer.stop(); return pause(2000); },
                 [&] { return startRemoteKeyer(why); }, keyerBack, why))
        return false;
    if (!brief) {
        // Text waits for the keyer when it hangs: a message's worth, typed.
        child_write(&control, "key 4003 paris paris paris paris paris paris paris\n");
        if (!measure("keyer hung for 12 s", [&] { return pause(500) && remoteKeyer.signal(SIGSTOP) && pause(12000); },
                     [&] { return remoteKeyer.signal(SIGCONT); }, keyerBack, why))
            return false;
    }
    if (!measure("remote side killed, started again", [&] { return stopRemote(SIGKILL); },
                 [&] { return startRemote(why); }, relinked, why))
        return false;
    const int partitionMs = brief ? 3000 : 30000;
    if (!measure(brief ? "network partitioned for 3 s" : "network partitioned for 30 s",
                 [&] { relay.partition(); return pause(partitionMs); }, [&] { relay.heal(); return true; },
                 [&] { return brief || relinked(); }, why))
        return false;
    if (!measure("remote service restarted", [&] { return stopRemote(SIGTERM); }, [&] { return startRemote(why); },
                 relinked, why))
        return false;
    print(floor);
    child_write(&control, "click 4080\n");
    return child_wait(&control, ANSWER_MS) == 0 && stopRemote(SIGTERM);
}

void Recovery::print(double floor) const
{
    std::printf("recovery of a linked pair, keyer model %s (ms; from the fault's end):\n", model.c_str());
    std::printf("  %-36s %10s %12s %12s\n", "fault", "lasted", "said so", "keying");
    for (const Figures &f : figures)
        std::printf("  %-36s %10.0f %12.0f %12.0f\n", f.fault, f.lasted, f.said, f.keyed);
    std::printf("  floor: a typed character to the remote keyer, linked: %.1f ms\n", floor);
}

} // namespace

int main(int argc, char **argv)
{
    const BenchRun run = bench_parse(argc, argv, BENCH_KEYER);
    std::signal(SIGPIPE, SIG_IGN);
    Recovery recovery(run.keyer, run.shortRun);
    std::string why;
    if (!recovery.run(&why)) {
        std::fprintf(stderr, "recovery benchmark: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
