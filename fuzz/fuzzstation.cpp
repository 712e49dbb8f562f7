// SPDX-License-Identifier: GPL-3.0-or-later
// A whole station in the fuzz target's process; see fuzzstation.h.
#include "fuzzstation.h"

#include "console/options.h"
#include "console/program.h"
#include "platform/dialog_headless.h"
#include "platform/paths.h"
#include "support/configfolder.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <sstream>
#include <unistd.h>

namespace {

enum { PORTS = 16, DIALOGS_AT_MOST = 3 }; // main window, one dialog, a nested box

bool writeFile(const char *path, const std::string &text)
{
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0)
        close(fd);
    return ok;
}

// A user namespace in which the process keeps its own user and group, so
// that its files stay its own.
bool ownUserNamespace()
{
    const std::string uid = std::to_string(getuid()), gid = std::to_string(getgid());
    return unshare(CLONE_NEWUSER) == 0 && writeFile("/proc/self/setgroups", "deny") &&
           writeFile("/proc/self/uid_map", uid + " " + uid + " 1") &&
           writeFile("/proc/self/gid_map", gid + " " + gid + " 1");
}

// A network of the process's own, so that no input can make the station
// reach out; in a user namespace of its own where the process may not make
// one alone. The run cannot be fenced in otherwise, so it does not start.
void isolateNetwork()
{
    if (unshare(CLONE_NEWNET) == 0 || (ownUserNamespace() && unshare(CLONE_NEWNET) == 0))
        return;
    std::perror("fuzzstation: no network namespace of its own");
    std::exit(77); // CTest's skip code: this machine cannot run it safely
}

// The output lines go nowhere: they are what a window would show.
void silenceOutput()
{
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0 || dup2(null, STDOUT_FILENO) < 0)
        std::abort();
    close(null);
}

void pointPortsNowhere(const ConfigFolder &f)
{
    for (int n = 1; n <= PORTS; ++n)
        if (f.linkPort(n, f / "no-such-device").empty())
            std::abort();
}

// The station's folder, made on first use, after the process has been
// fenced in.
ConfigFolder &folder()
{
    static ConfigFolder f = [] {
        isolateNetwork();
        silenceOutput();
        std::signal(SIGPIPE, SIG_IGN);
        return ConfigFolder{};
    }();
    static const bool ready = [] {
        f.make();
        pointPortsNowhere(f);
        return true;
    }();
    (void)ready;
    return f;
}

// The input less its "sleep" lines, then a close for every dialog that can
// be open, so that the main window always ends.
std::string runnableLines(const std::string &lines)
{
    std::istringstream in(lines);
    std::string out, line;
    while (std::getline(in, line))
        if (line.find("sleep") == std::string::npos)
            out += line + "\n";
    for (int i = 0; i < DIALOGS_AT_MOST; ++i)
        out += "close\n";
    return out;
}

} // namespace

std::string fuzzstation_configFile() { return folder().configFile(); }

void fuzzstation_run(const std::string &lines)
{
    // A key that an earlier run made in the secure link dialog would make
    // this run's link secure, and the file would grow run after run; so
    // would the keyed log that an earlier run turned on.
    std::remove(folder().linkKeysFile().c_str());
    const std::string dir = folder().vantrelDir();
    for (const char *name : {"/console.conf", "/keyed.log"})
        std::remove((dir + name).c_str());
    headless_install();
    headless_runUnattended(runnableLines(lines));
    ProgramOptions opts;
    opts.configDir = dir;
    runProgram(opts);
}
