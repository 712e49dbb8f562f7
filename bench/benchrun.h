// SPDX-License-Identifier: GPL-3.0-or-later
// What the benchmarks share: their command line, and percentiles of the
// figures they collect.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Options beyond "--short" that a benchmark takes (a bit set).
enum BenchOption : unsigned {
    BENCH_SECONDS = 0x1, // --seconds N: the length of the run
    BENCH_SEED = 0x2,    // --seed N: the seed of the run's random choices
    BENCH_KEYER = 0x4,   // --keyer A|B: zarnsim's keyer model (its --model), A when not given
};

// The run the command line asks for.
struct BenchRun {
    bool shortRun = false; // "--short": a run of a few seconds
    int seconds = 0;       // --seconds N; 0 when not given
    bool seedGiven = false;
    uint64_t seed = 0;     // --seed N, when seedGiven
    std::string keyer = "A"; // --keyer A|B
};

// The number in text, when it is all digits and fits; false otherwise.
inline bool bench_number(const char *text, uint64_t most, uint64_t *value)
{
    if (!text || *text < '0' || *text > '9')
        return false;
    char *end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != 0 || v > most)
        return false;
    *value = v;
    return true;
}

[[noreturn]] inline void bench_usage(const char *program, unsigned options)
{
    std::string usage = std::string("usage: ") + program + " [--short]";
    if (options & BENCH_SECONDS)
        usage += " [--seconds N]";
    if (options & BENCH_SEED)
        usage += " [--seed N]";
    if (options & BENCH_KEYER)
        usage += " [--keyer A|B]";
    std::fprintf(stderr, "%s\n", usage.c_str());
    std::exit(2);
}

// The command line: without arguments the full run; "--short" asks for a run
// of a few seconds, which the test suites make in every build (under the
// sanitizers too) to prove that the benchmark works; a short run's figures
// mean little. The options in `options` are taken too. Ends the program with
// the usage on anything else.
inline BenchRun bench_parse(int argc, char **argv, unsigned options = 0)
{
    BenchRun run;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        uint64_t value = 0;
        if (std::strcmp(arg, "--short") == 0) {
            run.shortRun = true;
        } else if ((options & BENCH_SECONDS) && std::strcmp(arg, "--seconds") == 0 &&
                   bench_number(i + 1 < argc ? argv[i + 1] : nullptr, 1000000, &value) && value > 0) {
            run.seconds = static_cast<int>(value);
            ++i;
        } else if ((options & BENCH_SEED) && std::strcmp(arg, "--seed") == 0 &&
                   bench_number(i + 1 < argc ? argv[i + 1] : nullptr, UINT64_MAX, &value)) {
            run.seedGiven = true;
            run.seed = value;
            ++i;
        } else if ((options & BENCH_KEYER) && std::strcmp(arg, "--keyer") == 0 && i + 1 < argc &&
                   (std::strcmp(argv[i + 1], "A") == 0 || std::strcmp(argv[i + 1], "B") == 0)) {
            run.keyer = argv[++i];
        } else {
            bench_usage(argv[0], options);
        }
    }
    return run;
}

// True when the command line asks for a short run (the benchmarks that take
// no other option).
inline bool bench_shortRun(int argc, char **argv) { return bench_parse(argc, argv).shortRun; }

// The value below which the fraction p of v lies (p = 1: the largest).
inline double bench_percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}
