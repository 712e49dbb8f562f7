// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-headless stations run by tests.
#include "station_process.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

// Runs the station as a child process and talks to it in lines: commands go to its input, replies
// are read from its output in order, and its standard error is read back from a file. start comes
// first and sets serving, which later decides whether finish sends a signal or closes input. The
// destructor calls finish for a child that is still there.
StationProcess::~StationProcess()
{
    if (child.pid > 0) {
        EXPECT_EQ(finish(), 0) << "vantrel-headless did not end cleanly:\n" << errors();
    }
    child_stop(&child);
}

bool StationProcess::start(const std::vector<std::string> &args, ChildInput input,
                           const std::vector<std::string> &extraEnv)
{
    std::vector<std::string> argv = launcher;
    argv.push_back(programPath("vantrel-headless"));
    argv.insert(argv.end(), args.begin(), args.end());
    // The serial devices it lists are the test's: none, unless extraEnv
    // names a fake device folder of the test's own. It tells no service
    // manager of the test's own environment unless the test gives it one.
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + dir.path, "VANTREL_DEVICE_ROOT=" + dir.path + "/no-devices",
                                    "NOTIFY_SOCKET="};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    serving = std::find(args.begin(), args.end(), "--serve") != args.end();
    // A serving station writes its journal, which begins with Open's connect log.
    const std::string first = serving ? SERVE_FIRST_LINE : "open 1001";
    return child_start(&child, argv, env, errFile(), input) && child_waitLine(&child, first, 5000);
}

bool StationProcess::expectAppends(int id, const std::vector<std::string> &pieces)
{
    for (const std::string &piece : pieces)
        if (!expect("append 1001 " + std::to_string(id) + " " + piece))
            return false;
    return true;
}

std::map<int, std::string> StationProcess::dump(int lastId)
{
    std::map<int, std::string> ctls;
    send("dump");
    std::string line;
    // The five seconds apply to each line, not the whole dump. On a timeout the map holds just the
    // controls read so far.
    while (child_readLine(&child, &line, 5000)) {
        if (line.rfind("ctl ", 0) != 0)
            continue;
        std::istringstream in(line);
        std::string word, dlg;
        int id;
        in >> word >> dlg >> id;
        std::string rest;
        std::getline(in, rest);
        // Drops the separator that getline leaves in front: "ctl 1001 4012 edit 1 0 33" is stored
        // under 4012 as "edit 1 0 33".
        ctls[id] = rest.empty() ? rest : rest.substr(1);
        if (id == lastId)
            break;
    }
    return ctls;
}

std::string StationProcess::topDialog()
{
    send("dump");
    std::string line;
    // The id lies between the prefix and the next space: in "ctl 1001 4012" that space is at 8, so
    // 8 - 4 = 4 characters give "1001".
    while (child_readLine(&child, &line, 5000))
        if (line.starts_with("ctl "))
            return line.substr(4, line.find(' ', 4) - 4);
    return "";
}

int StationProcess::finish()
{
    if (serving)
        return stopWith(SIGTERM);
    child_closeInput(&child);
    return child_wait(&child, 10000);
}

int StationProcess::stopWith(int sig)
{
    // The guard matters because kill with pid 0 or -1 would signal a whole group of processes, the
    // test included.
    if (child.pid > 0)
        kill(child.pid, sig);
    return child_wait(&child, 10000);
}

std::string StationProcess::errors() const
{
    std::ifstream f(errFile());
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
