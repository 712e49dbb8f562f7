// SPDX-License-Identifier: GPL-3.0-or-later
// Queue-to-line latency: from zarn_char on an idle send ring until the byte
// can be read at the keyer's end of the pseudo-terminal, over 1000 bytes (50
// in a short run); and the spacing of bytes queued all at once.
#include "benchkeyer.h"

#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

static double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// The latency of each of n bytes queued one at a time, in microseconds; the
// program ends when one never arrives.
static std::vector<double> queueOneByOne(FakeKeyer &fake, int n)
{
    std::vector<double> latency;
    for (int i = 0; i < n; ++i) {
        // Idle ring, and the 3 ms spacing after the previous byte long over.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const size_t before = fake.line().size();
        const auto queued = Clock::now();
        zarn_char('E');
        if (!fake.waitLine(before + 1, 1000)) {
            std::fprintf(stderr, "byte %d never arrived\n", i);
            std::exit(1);
        }
        latency.push_back(micros(fake.arrivals()[before] - queued));
    }
    return latency;
}

// The gaps between 40 bytes queued at once, in milliseconds: each goes at
// least 3 ms after the one before.
static std::vector<double> queueAtOnce(FakeKeyer &fake)
{
    const size_t start = fake.line().size();
    for (int i = 0; i < 40; ++i)
        zarn_char('T');
    if (!fake.waitLine(start + 40, 5000)) {
        std::fprintf(stderr, "bytes queued at once never all arrived\n");
        std::exit(1);
    }
    const auto at = fake.arrivals();
    std::vector<double> gaps;
    for (size_t i = start + 1; i < at.size(); ++i)
        gaps.push_back(micros(at[i] - at[i - 1]) / 1000.0);
    return gaps;
}

int main(int argc, char **argv)
{
    const int bytes = bench_shortRun(argc, argv) ? 50 : 1000;
    ConfigHome home;
    FakeKeyer fake;
    bench_openKeyer(fake, home);

    const std::vector<double> latency = queueOneByOne(fake, bytes);
    std::printf("queue-to-line latency over %d bytes: p50 %.0f us, p99 %.0f us, max %.0f us\n", bytes,
                bench_percentile(latency, 0.50), bench_percentile(latency, 0.99), bench_percentile(latency, 1.0));
    const std::vector<double> gaps = queueAtOnce(fake);
    std::printf("spacing of 40 bytes queued at once: min %.2f ms, median %.2f ms\n", bench_percentile(gaps, 0.0),
                bench_percentile(gaps, 0.5));
    zarn_close();
    return 0;
}
