// SPDX-License-Identifier: GPL-3.0-or-later
// Idle cost: wake-ups of the keyer's two threads (voluntary context
// switches, summed over /proc/self/task) with a keyer open and nothing to
// send, over 10 seconds (1 second in a short run).
#include "benchkeyer.h"
#include "support/counters.h"

#include <thread>

int main(int argc, char **argv)
{
    const bool shortRun = bench_shortRun(argc, argv);
    ConfigHome home;
    FakeKeyer fake;
    bench_openKeyer(fake, home);
    std::this_thread::sleep_for(std::chrono::milliseconds(shortRun ? 200 : 1000)); // let the start-up settle

    const int seconds = shortRun ? 1 : 10;
    const int threads = keyerThreadCount();
    const long before = keyerThreadSwitches();
    const double cpuBefore = processCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long switches = keyerThreadSwitches() - before;
    const double cpu = processCpuSeconds() - cpuBefore;
    std::printf("idle keyer, %d threads, %d s: %ld voluntary context switches (%.2f per second), "
                "process CPU %.1f ms\n",
                threads, seconds, switches, static_cast<double>(switches) / seconds, cpu * 1000.0);
    zarn_close();
    return 0;
}
