// Idle cost: wake-ups of the keyer's two threads (voluntary context
// switches, summed over /proc/self/task) with a keyer open and nothing to
// send, over 10 seconds.
#include "benchkeyer.h"
#include "support/counters.h"

#include <thread>

int main()
{
    ConfigHome home;
    FakeKeyer fake;
    bench_openKeyer(fake, home);
    std::this_thread::sleep_for(std::chrono::seconds(1)); // let the start-up settle

    constexpr int SECONDS = 10;
    const int threads = keyerThreadCount();
    const long before = keyerThreadSwitches();
    const double cpuBefore = processCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(SECONDS));
    const long switches = keyerThreadSwitches() - before;
    const double cpu = processCpuSeconds() - cpuBefore;
    std::printf("idle keyer, %d threads, %d s: %ld voluntary context switches (%.2f per second), "
                "process CPU %.1f ms\n",
                threads, SECONDS, switches, static_cast<double>(switches) / SECONDS, cpu * 1000.0);
    zarn_close();
    return 0;
}
