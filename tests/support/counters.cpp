// The kernel's counters of CPU time and context switches.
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

long voluntarySwitches(const std::string &taskDir)
{
    const std::string field = "voluntary_ctxt_switches:";
    std::ifstream status(taskDir + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(field.size()));
    return 0;
}

long processWakeups(int pid)
{
    long sum = 0;
    std::error_code ec;
    for (const auto &task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
        sum += voluntarySwitches(task.path().string());
    return sum;
}
