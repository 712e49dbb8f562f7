// Queue-to-line latency: from zarn_char on an idle send ring until the byte
// can be read at the keyer's end of the pseudo-terminal, over 1000 bytes;
// and the spacing of bytes queued all at once.
#include "benchkeyer.h"

#include <algorithm>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

static double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

static double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

int main()
{
    ConfigHome home;
    FakeKeyer fake;
    bench_openKeyer(fake, home);

    constexpr int BYTES = 1000;
    std::vector<double> latency;
    for (int i = 0; i < BYTES; ++i) {
        // Idle ring, and the 3 ms spacing after the previous byte long over.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const size_t before = fake.line().size();
        const auto queued = Clock::now();
        zarn_char('E');
        if (!fake.waitLine(before + 1, 1000)) {
            std::fprintf(stderr, "byte %d never arrived\n", i);
            return 1;
        }
        latency.push_back(micros(fake.arrivals()[before] - queued));
    }
    std::printf("queue-to-line latency over %d bytes: p50 %.0f us, p99 %.0f us, max %.0f us\n", BYTES,
                percentile(latency, 0.50), percentile(latency, 0.99), percentile(latency, 1.0));

    // 40 bytes queued at once: each goes at least 3 ms after the one before.
    const size_t start = fake.line().size();
    for (int i = 0; i < 40; ++i)
        zarn_char('T');
    fake.waitLine(start + 40, 5000);
    const auto at = fake.arrivals();
    std::vector<double> gaps;
    for (size_t i = start + 1; i < at.size(); ++i)
        gaps.push_back(micros(at[i] - at[i - 1]) / 1000.0);
    std::printf("spacing of 40 bytes queued at once: min %.2f ms, median %.2f ms\n", percentile(gaps, 0.0),
                percentile(gaps, 0.5));
    zarn_close();
    return 0;
}
