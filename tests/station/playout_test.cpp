// SPDX-License-Identifier: GPL-3.0-or-later
// The playout of the peer's timed paddle changes, in-process on the fakes of
// the station's ports and a clock the test sets: when each change is asked
// of the keyer, which changes count late, and how the delay follows what the
// network did.
#include "fakeports.h"
#include "station/clock.h"
#include "station/journal.h"
#include "station/playout.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

int64_t clockNow = 0; // the test's clock, in microseconds
const ClockPort TEST_CLOCK = {[] { return clockNow; }, [](int64_t) {}};

constexpr int64_t MS = 1000;

// The peer, as the playout sees it: its clock runs OFFSET behind this
// station's, and each packet takes that plus its own jitter to come.
class Playout : public ::testing::Test {
protected:
    static constexpr int64_t OFFSET = 4000 * MS;
    int64_t stamp = 1000 * MS; // the peer's clock
    uint8_t state = 0;
    int64_t lastArrival = 0;

    void SetUp() override
    {
        clockNow = 0;
        fakeports_install(&TEST_CLOCK);
        playout_forget();
        fakeports_take();
    }
    void TearDown() override
    {
        playout_forget();
        fakeports_install();
    }

    // One change gapUs after the last, which comes jitterUs late; when the
    // keyer is asked to play it.
    int64_t change(int64_t gapUs, int64_t jitterUs)
    {
        stamp += gapUs;
        state = state ? 0 : 2;
        lastArrival = stamp + OFFSET + jitterUs;
        clockNow = lastArrival;
        const PaddleChange c{stamp, state};
        playout_take(&c, 1, lastArrival);
        return playedAt();
    }

    // A run of keying: a change every 50 ms, each with the next jitter;
    // the times they play.
    std::vector<int64_t> run(const std::vector<int64_t> &jitters)
    {
        std::vector<int64_t> played;
        for (size_t i = 0; i < jitters.size(); ++i)
            played.push_back(change(i == 0 ? 400 * MS : 50 * MS, jitters[i]));
        return played;
    }

    // The sign the run made ends at the keyer, which says it is idle.
    void signEnds()
    {
        clockNow = lastArrival + 400 * MS;
        playout_keyerStatus(0x00);
    }

    // The time of the one request the last change made: "keyer directKeyAt SS T".
    int64_t playedAt()
    {
        const std::vector<std::string> lines = fakeports_take();
        EXPECT_EQ(lines.size(), 1u);
        unsigned st = 0;
        long long at = -1;
        if (lines.size() != 1 || std::sscanf(lines[0].c_str(), "keyer directKeyAt %x %lld", &st, &at) != 2) {
            ADD_FAILURE() << (lines.empty() ? std::string("no request") : lines[0]);
            return -1;
        }
        EXPECT_EQ(st, state);
        return at;
    }

    // A run of ten changes with jitter up to 10 ms, then its sign's end.
    void calmRun()
    {
        run({0, 7 * MS, 2 * MS, 10 * MS, 4 * MS, 0, 9 * MS, 3 * MS, 6 * MS, 1 * MS});
        signEnds();
    }
};

// Within a run every change plays at the interval it was made, whatever
// jitter within the delay each packet had; the first run's delay is 80 ms.
TEST_F(Playout, KeepsTheIntervalsOfARun)
{
    const std::vector<int64_t> played = run({0, 30 * MS, 5 * MS, 70 * MS, 0, 45 * MS});
    EXPECT_EQ(played[0], stamp - 5 * 50 * MS + OFFSET + 80 * MS);
    for (size_t i = 1; i < played.size(); ++i)
        EXPECT_EQ(played[i] - played[i - 1], 50 * MS) << "change " << i;
    EXPECT_EQ(playout_figures(), (PlayoutFigures{80 * MS, 70 * MS, 0}));
}

// A change that comes after its time is played as it comes and counted;
// the next one keeps its own time.
TEST_F(Playout, LateChangeIsPlayedAtOnceAndCounted)
{
    const std::vector<int64_t> played = run({0, 100 * MS, 0});
    EXPECT_EQ(played[1], lastArrival - 50 * MS + 100 * MS); // its arrival: 20 ms after its time
    EXPECT_EQ(played[2] - played[0], 100 * MS);
    EXPECT_EQ(playout_figures().late, 1u);
}

// Once enough offsets were seen, each run begins with a delay at most 5 ms
// lower than the last, down to the spread (its largest offset but one less
// its smallest) and a margin of 3 ms; never lower.
TEST_F(Playout, DelayFallsSlowlyToTheSpread)
{
    std::vector<int64_t> delays;
    for (int i = 0; i < 20; ++i) {
        calmRun();
        delays.push_back(playout_figures().delayUs);
    }
    EXPECT_EQ(delays[0], 80 * MS);
    for (size_t i = 1; i < delays.size(); ++i) {
        EXPECT_LE(delays[i], delays[i - 1]) << "run " << i;
        EXPECT_GE(delays[i], delays[i - 1] - 5 * MS) << "run " << i;
    }
    EXPECT_EQ(delays.back(), 10 * MS + 3 * MS); // several runs' 10 ms: the largest but one is 10 ms too
    EXPECT_EQ(playout_figures().late, 0u);
}

// One late packet alone raises nothing; two in the window raise the delay at
// once as the next run begins, to what the second asks, and at most to
// 250 ms.
TEST_F(Playout, OneLatePacketAloneRaisesNothing)
{
    for (int i = 0; i < 20; ++i)
        calmRun();
    const int64_t low = playout_figures().delayUs;
    run({0, 60 * MS, 0, 0});
    signEnds();
    calmRun();
    EXPECT_EQ(playout_figures().delayUs, low);
    EXPECT_EQ(playout_figures().late, 1u);
    run({0, 58 * MS, 0, 58 * MS});
    signEnds();
    calmRun();
    EXPECT_EQ(playout_figures().delayUs, 58 * MS + 3 * MS);
    run({0, 400 * MS, 0, 400 * MS});
    signEnds();
    calmRun();
    EXPECT_EQ(playout_figures().delayUs, 250 * MS);
}

// A change stamped later than its arrival allows (a peer's clock that
// jumped ahead) plays no later than the longest delay after it came.
TEST_F(Playout, AStampFromTheFutureWaitsNoLongerThanTheLongestDelay)
{
    run({0, 0});
    stamp += 10000 * MS; // ten seconds ahead, but it comes 50 ms after the last
    lastArrival += 50 * MS;
    clockNow = lastArrival;
    const PaddleChange c{stamp, 0};
    playout_take(&c, 1, lastArrival);
    state = 0;
    EXPECT_EQ(playedAt(), lastArrival + 250 * MS);
}

// The base holds from one run to the next while the keyer has not said it
// is idle since the last change played; a quiet while of 2 s begins a run
// all the same.
TEST_F(Playout, ARunBeginsWhenTheKeyerIsIdleOrAfterAQuietWhile)
{
    for (int i = 0; i < 4; ++i)
        calmRun(); // 40 offsets: the delay may fall from here on
    run({0, 0, 0, 0}); // a run: its sign's end was said
    const int64_t before = playout_figures().delayUs;
    EXPECT_EQ(before, 75 * MS);
    run({0, 0, 0, 0}); // the keyer said nothing since the last change played
    EXPECT_EQ(playout_figures().delayUs, before);
    playout_keyerStatus(0x04); // busy: no sign ended
    run({0, 0});
    EXPECT_EQ(playout_figures().delayUs, before);
    change(2000 * MS, 0);
    EXPECT_EQ(playout_figures().delayUs, before - 5 * MS);
}

// Changed figures show a while later, once for what changed meanwhile.
TEST_F(Playout, ChangedFiguresShowAWhileLater)
{
    playout_take(nullptr, 0, 0);
    clockNow += 1000 * MS;
    clock_run();
    EXPECT_EQ(fakeports_take(), std::vector<std::string>{}); // nothing changed
    change(400 * MS, 0); // the figures change: a run began
    const int64_t changed = lastArrival;
    change(50 * MS, 100 * MS); // and a late change, before they show
    clockNow = changed + 249 * MS;
    clock_run();
    EXPECT_EQ(fakeports_take(), std::vector<std::string>{});
    clockNow = changed + 250 * MS;
    clock_run();
    EXPECT_EQ(fakeports_take(), std::vector<std::string>{"show playout 80.0 100.0 1"});
}

// While the peer keys, the journal gets the playout's figures once a
// minute; a minute without a change writes nothing, and the next change
// starts the minute again.
TEST_F(Playout, JournalHasTheFiguresOnceAMinuteWhileKeying)
{
    journal_start();
    testing::internal::CaptureStdout();
    run({0, 0, 100 * MS}); // the minute starts with the first change
    const int64_t first = lastArrival - 100 * MS - 100 * MS;
    clockNow = first + 59999 * MS;
    clock_run();
    fakeports_take(); // the figures shown
    change(50 * MS, 0);
    clockNow = first + 60000 * MS;
    clock_run();
    clockNow = first + 120000 * MS; // a minute without a change
    clock_run();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Playout: delay 80.0 ms, jitter 100.0 ms, 1 late changes\n");
    testing::internal::CaptureStdout();
    change(50 * MS, 0);
    clockNow = lastArrival + 60000 * MS;
    clock_run();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Playout: delay 80.0 ms, jitter 100.0 ms, 1 late changes\n");
}

// A new connection starts afresh.
TEST_F(Playout, ForgetStartsAfresh)
{
    run({0, 100 * MS});
    playout_forget();
    EXPECT_EQ(playout_figures(), PlayoutFigures{});
    const std::vector<int64_t> played = run({0});
    EXPECT_EQ(played[0], lastArrival + 80 * MS);
}

} // namespace
