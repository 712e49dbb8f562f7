// What the benchmarks share: the length of a run, and percentiles of the
// figures they collect.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// The run the command line asks for: the full one without arguments;
// "--short" asks for a run of a few seconds, which the test suites make in
// every build (under the sanitizers too) to prove that the benchmark works.
// A short run's figures mean little. Ends the program on anything else.
inline bool bench_shortRun(int argc, char **argv)
{
    if (argc == 1)
        return false;
    if (argc == 2 && std::strcmp(argv[1], "--short") == 0)
        return true;
    std::fprintf(stderr, "usage: %s [--short]\n", argv[0]);
    std::exit(2);
}

// The value below which the fraction p of v lies (p = 1: the largest).
inline double bench_percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}
