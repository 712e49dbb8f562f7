// SPDX-License-Identifier: GPL-3.0-or-later
// Applying a new configuration: how far each kind of change reaches (memory,
// the file), and the snapshot other threads read: a copy that stays as it
// was however often the record is replaced, and is never seen half-written.
#include "platform/mainthread.h"
#include "station/applyconfig.h"
#include "station/config.h"
#include "support/configfolder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <latch>
#include <memory>
#include <thread>

namespace {

Bytes imageOf(const StationConfig &cfg)
{
    const auto *p = reinterpret_cast<const uint8_t *>(&cfg);
    return Bytes(p, p + sizeof cfg);
}

// Record number n: its port number is n, and every other byte holds n's
// low byte.
StationConfig recordNumber(int n)
{
    StationConfig cfg;
    std::memset(&cfg, n & 0xFF, sizeof cfg);
    cfg.comPort = n;
    return cfg;
}

class ApplyConfig : public ::testing::Test {
protected:
    ConfigFolder dir;

    void SetUp() override
    {
        mt_init();
        szConfigName = dir.configFile();
        config_store(recordNumber(1));
        dir.writeConfig(&zarnf, sizeof zarnf);
    }
};

struct ReachCase {
    const char *name;
    ConfigReach reach;
    bool saved; // the file holds the new record afterwards
};

const ReachCase reachCases[] = {
    {"MemoryLeavesTheFile", ConfigReach::MEMORY, false},
    {"SavedWritesTheFile", ConfigReach::SAVED, true},
    {"SavedAndPushedWritesTheFile", ConfigReach::SAVED_AND_PUSHED, true},
};

class ApplyReach : public ApplyConfig, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(ApplyReach, StoresPublishesAndSavesAsFarAsAsked)
{
    const ReachCase &c = GetParam();
    const StationConfig next = recordNumber(2);
    EXPECT_EQ(station_applyConfig(next, c.reach), 1);
    EXPECT_EQ(imageOf(zarnf), imageOf(next));
    EXPECT_EQ(imageOf(*config_snapshot()), imageOf(next));
    EXPECT_EQ(dir.readConfig(), imageOf(c.saved ? next : recordNumber(1)));
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplyReach, ::testing::ValuesIn(reachCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(ApplyConfig, KeptSpeedChangesOnlyTheSpeedAndOnlyInMemory)
{
    station_keepSpeed(33);
    StationConfig expected = recordNumber(1);
    expected.zarnState.speed = 33;
    EXPECT_EQ(imageOf(zarnf), imageOf(expected));
    EXPECT_EQ(imageOf(*config_snapshot()), imageOf(expected));
    EXPECT_EQ(dir.readConfig(), imageOf(recordNumber(1)));
}

TEST_F(ApplyConfig, HeldSnapshotStaysAsItWas)
{
    const std::shared_ptr<const StationConfig> held = config_snapshot();
    station_applyConfig(recordNumber(2), ConfigReach::MEMORY);
    EXPECT_EQ(imageOf(*held), imageOf(recordNumber(1)));
    EXPECT_EQ(imageOf(*config_snapshot()), imageOf(recordNumber(2)));
}

// Another thread takes snapshots while the main thread replaces the record
// again and again: each snapshot is one whole record (its port number tells
// which, every other byte repeats its low byte), and the records it sees
// never go back. Under ThreadSanitizer a snapshot shared with the writer
// fails at once; without it, a torn copy shows most of the time.
TEST_F(ApplyConfig, OtherThreadSeesWholeRecordsInOrder)
{
    enum { LAST = 20000 };
    std::atomic<int> torn{0}, backwards{0};
    std::latch reading(1);
    std::thread reader([&] {
        int seen = 0;
        reading.count_down();
        while (seen != LAST) {
            const std::shared_ptr<const StationConfig> cfg = config_snapshot();
            const Bytes image = imageOf(*cfg);
            const auto low = static_cast<uint8_t>(cfg->comPort);
            if (std::count(image.begin() + sizeof cfg->comPort, image.end(), low) !=
                static_cast<long>(image.size() - sizeof cfg->comPort))
                ++torn;
            if (cfg->comPort < seen)
                ++backwards;
            seen = cfg->comPort;
        }
    });
    reading.wait();
    for (int n = 2; n <= LAST; ++n)
        station_applyConfig(recordNumber(n), ConfigReach::MEMORY);
    reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(backwards, 0);
}

} // namespace
