// SPDX-License-Identifier: GPL-3.0-or-later
// Refused connections folded for the connect log: which refusal gets a line
// at once, which are counted, what the line that sums them up says, and that
// the lines add up to every refusal.
#include "link/refusals.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <regex>
#include <vector>

namespace {

using Clock = RefusalLog::Clock;
using std::chrono::milliseconds;

uint32_t address(const char *dotted)
{
    in_addr a{};
    EXPECT_EQ(inet_pton(AF_INET, dotted, &a), 1) << dotted;
    return a.s_addr;
}

// One step: a refusal at atMs from source with why, or (source null) the
// heartbeat tick at atMs.
struct Step {
    int atMs;
    const char *source;
    const char *why;
};

struct FoldCase {
    const char *name;
    std::vector<Step> steps;
    std::vector<std::string> lines; // the lines made, in order, without their "\r\n"
};

void PrintTo(const FoldCase &c, std::ostream *os) { *os << c.name; }

class Fold : public ::testing::TestWithParam<FoldCase> {};

// How many refusals a line stands for: its count, or 1.
long refusalsIn(const std::string &line)
{
    std::smatch m;
    if (std::regex_search(line, m, std::regex("^Refused (\\d+) connections")))
        return std::stol(m[1]);
    if (std::regex_search(line, m, std::regex(": .* \\((\\d+) times\\)$")))
        return std::stol(m[1]);
    return 1;
}

TEST_P(Fold, LinesSayWhoWasRefusedAndAddUp)
{
    const FoldCase &c = GetParam();
    RefusalLog log;
    const auto start = Clock::now();
    std::vector<std::string> lines;
    long refused = 0;
    auto keep = [&](const std::string &line) {
        if (line.empty())
            return;
        ASSERT_EQ(line.rfind("\r\n", 0), 0u) << line;
        lines.push_back(line.substr(2));
    };
    for (const Step &s : c.steps) {
        const auto at = start + milliseconds(s.atMs);
        if (s.source) {
            ++refused;
            keep(refusals_note(&log, address(s.source), s.why, at));
        } else {
            keep(refusals_due(&log, at));
        }
    }
    EXPECT_EQ(lines, c.lines);
    keep(refusals_flush(&log));
    long counted = 0;
    for (const std::string &line : lines)
        counted += refusalsIn(line);
    EXPECT_EQ(counted, refused);
}

const char *const UNLISTED = "not in the allow list";
const char *const GAVE_WAY = "its connection sent nothing and gave way to a newer one";

INSTANTIATE_TEST_SUITE_P(
    Cases, Fold,
    ::testing::Values(
        FoldCase{"OneRefusalHasItsLineAtOnce", {{0, "192.0.2.9", UNLISTED}}, {"Refused 192.0.2.9: not in the allow list"}},
        FoldCase{"RefusalsASecondApartHaveALineEach",
                 {{0, "192.0.2.9", UNLISTED}, {1000, "192.0.2.9", UNLISTED}, {2500, "192.0.2.10", UNLISTED}},
                 {"Refused 192.0.2.9: not in the allow list", "Refused 192.0.2.9: not in the allow list",
                  "Refused 192.0.2.10: not in the allow list"}},
        FoldCase{"ABurstFromOneAddressIsCountedUntilTheTick",
                 {{0, "192.0.2.9", UNLISTED}, {30, "192.0.2.9", UNLISTED}, {60, "192.0.2.9", UNLISTED},
                  {900, nullptr, nullptr}, {1000, nullptr, nullptr}, {2000, nullptr, nullptr}},
                 {"Refused 192.0.2.9: not in the allow list", "Refused 192.0.2.9: not in the allow list (2 times)"}},
        FoldCase{"AGoingBurstHasALineASecond",
                 {{0, "192.0.2.9", UNLISTED}, {400, "192.0.2.9", UNLISTED}, {800, "192.0.2.9", UNLISTED},
                  {1200, "192.0.2.9", UNLISTED}, {1600, "192.0.2.9", UNLISTED}, {2000, "192.0.2.9", UNLISTED},
                  {2400, "192.0.2.9", UNLISTED}},
                 {"Refused 192.0.2.9: not in the allow list", "Refused 192.0.2.9: not in the allow list (3 times)",
                  "Refused 192.0.2.9: not in the allow list (3 times)"}},
        FoldCase{"SourcePortsDoNotMatterManyAddressesMakeOneLine",
                 {{0, "127.0.1.1", GAVE_WAY}, {1, "127.0.1.2", GAVE_WAY}, {2, "127.0.1.3", GAVE_WAY},
                  {3, "127.0.1.2", GAVE_WAY}, {4, "127.0.1.4", UNLISTED}, {1004, "127.0.1.5", GAVE_WAY}},
                 {"Refused 127.0.1.1: its connection sent nothing and gave way to a newer one",
                  "Refused 5 connections from 4 addresses, most often 127.0.1.2 (2 times): " + std::string(GAVE_WAY)}},
        FoldCase{"ManyAddressesOnceEachNameTheNewest",
                 {{0, "127.0.1.1", GAVE_WAY}, {1, "127.0.1.2", GAVE_WAY}, {2, "127.0.1.4", UNLISTED},
                  {3, "127.0.1.3", GAVE_WAY}, {1000, nullptr, nullptr}},
                 {"Refused 127.0.1.1: its connection sent nothing and gave way to a newer one",
                  "Refused 3 connections from 3 addresses, once each, the last from 127.0.1.3: " + std::string(GAVE_WAY)}},
        FoldCase{"TheTickBeforeASecondMakesNoLine", {{0, "192.0.2.9", UNLISTED}, {10, "192.0.2.9", UNLISTED}, {999, nullptr, nullptr}},
                 {"Refused 192.0.2.9: not in the allow list"}}),
    [](const auto &row) { return row.param.name; });

TEST(RefusalLog, IsBusyWhileARefusalIsRecentOrCounted)
{
    RefusalLog log;
    const auto t = Clock::now();
    EXPECT_FALSE(refusals_busy(log, t));
    refusals_note(&log, address("192.0.2.9"), UNLISTED, t);
    EXPECT_TRUE(refusals_busy(log, t + milliseconds(999)));
    EXPECT_FALSE(refusals_busy(log, t + milliseconds(1000)));
    refusals_note(&log, address("192.0.2.9"), UNLISTED, t + milliseconds(10));
    EXPECT_TRUE(refusals_busy(log, t + milliseconds(5000))); // one is counted still
    EXPECT_EQ(refusals_flush(&log), "\r\nRefused 192.0.2.9: not in the allow list");
    EXPECT_FALSE(refusals_busy(log, t + milliseconds(5000)));
    EXPECT_EQ(refusals_flush(&log), "");
}

} // namespace
