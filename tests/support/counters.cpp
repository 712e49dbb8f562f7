// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel's counters of CPU time and context switches, and what a process
// holds.
#include "counters.h"

#include <ctime>
#include <filesystem>
#include <fstream>

double processCpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

namespace {

// The number after field ("VmRSS:") in the status file of a process or
// thread folder under /proc; 0 when it is not there.
long statusField(const std::string &dir, const std::string &field)
{
    std::ifstream status(dir + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(field.size()));
    return 0;
}

std::string processDir(int pid) { return "/proc/" + std::to_string(pid); }

// The entries of a folder.
int entries(const std::string &dir)
{
    int n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        ++n;
    return n;
}

} // namespace

long voluntarySwitches(const std::string &taskDir) { return statusField(taskDir, "voluntary_ctxt_switches:"); }

long processWakeups(int pid)
{
    long sum = 0;
    std::error_code ec;
    for (const auto &task : std::filesystem::directory_iterator(processDir(pid) + "/task", ec))
        sum += voluntarySwitches(task.path().string());
    return sum;
}

int processFds(int pid) { return entries(processDir(pid) + "/fd"); }

int processThreads(int pid) { return entries(processDir(pid) + "/task"); }

long processRssKb(int pid) { return statusField(processDir(pid), "VmRSS:"); }
