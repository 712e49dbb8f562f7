// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer backlog against the real keyer module and a fake keyer on a
// pseudo-terminal: text the send ring cannot take waits, and goes on in
// order when the keyer lets the ring drain; buffered commands move, are
// taken back and are dropped as whole units.
#include "keyertest.h"

#include "station/backlog.h"
#include "station/peerflow.h"
#include "station/release.h"

namespace {

class Backlog : public KeyerTest {
protected:
    void SetUp() override
    {
        KeyerTest::SetUp();
        backlog_start(peerflow_changed);
        openKnown();
        sendStatus(0xC1); // flow stop: the ring holds everything from now on
    }
    void TearDown() override
    {
        backlog_stop();
        KeyerTest::TearDown();
    }
    // Fills the send ring with 64 'A's; the next bytes wait in the backlog.
    void fillRing()
    {
        put(Bytes(64, 'A'));
        ASSERT_EQ(backlog_count(), 0);
    }
    static void put(const Bytes &bytes)
    {
        for (uint8_t b : bytes)
            backlog_put(b);
    }
};

// The keyer lets go: the ring drains, the feeder refills it, and everything
// reaches the line in order.
TEST_F(Backlog, WaitingTextGoesOnInOrder)
{
    Bytes text;
    for (int i = 0; i < 300; ++i)
        text.push_back(static_cast<uint8_t>('0' + i % 43));
    put(text);
    EXPECT_EQ(backlog_count(), 300 - 64);
    sendStatus(0xC0);
    EXPECT_EQ(fake->next(text.size(), 10000), text);
    EXPECT_EQ(backlog_count(), 0);
}

// Backspace takes back the newest unit that waits: a character, a buffered
// command with its argument, a command whose argument has not come yet (the
// next byte is then text, not its argument). An empty backlog says so.
TEST_F(Backlog, BackspaceTakesBackWholeUnits)
{
    fillRing();
    put({'B', 0x18, 0x01, 'C'});
    ASSERT_TRUE(backlog_backspace());
    EXPECT_EQ(backlog_count(), 3);
    ASSERT_TRUE(backlog_backspace());
    EXPECT_EQ(backlog_count(), 1);
    put({0x1A});
    ASSERT_TRUE(backlog_backspace());
    put({'D', 0x1B, 'E', 'F'});
    EXPECT_EQ(backlog_count(), 5);
    sendStatus(0xC0);
    Bytes wanted(64, 'A');
    const Bytes rest = {'B', 'D', 0x1B, 'E', 'F'};
    wanted.insert(wanted.end(), rest.begin(), rest.end());
    EXPECT_EQ(fake->next(wanted.size(), 10000), wanted);
    EXPECT_FALSE(backlog_backspace());
}

// A full backlog drops whole units: a command whose argument no longer fits
// goes with it, and so do the arguments of a command that did not fit.
TEST_F(Backlog, FullBacklogDropsWholeUnits)
{
    fillRing();
    put(Bytes(BACKLOG_SIZE - 1, 'x'));
    put({0x19, 0x05}); // the command fits, its argument does not: both go
    EXPECT_EQ(backlog_count(), BACKLOG_SIZE - 1);
    put({'Q'});
    EXPECT_EQ(backlog_count(), BACKLOG_SIZE);
    put({0x1A, 0x03, 'R'}); // nothing fits
    EXPECT_EQ(backlog_count(), BACKLOG_SIZE);
    // The newest units are single characters: 'Q', then an 'x'.
    ASSERT_TRUE(backlog_backspace());
    ASSERT_TRUE(backlog_backspace());
    EXPECT_EQ(backlog_count(), BACKLOG_SIZE - 2);
}

// The flow stop for the peer follows the marks, with room between them.
TEST_F(Backlog, FlowStopBetweenTheMarks)
{
    fillRing();
    put(Bytes(BACKLOG_XOFF_ABOVE, 'x'));
    EXPECT_EQ(backlog_xoff(), 0);
    put({'x'});
    EXPECT_EQ(backlog_xoff(), 1);
    while (backlog_count() >= BACKLOG_XON_BELOW) {
        EXPECT_EQ(backlog_xoff(), 1);
        ASSERT_TRUE(backlog_backspace());
    }
    EXPECT_EQ(backlog_xoff(), 0);
}

// Clear drops what waits here and in the ring before the keyer's release,
// and the argument still to come of a command it cut (a message run may
// finish its character after the Clear).
TEST_F(Backlog, ClearDropsEverythingWaiting)
{
    fillRing();
    put(Bytes(100, 'x'));
    put({ZARN_BUF_WPM});
    releaseKeyer();
    EXPECT_EQ(backlog_count(), 0);
    sendStatus(0xC0);
    put({'A', 'Z'});
    expectLine({0x0A, 0x18, 0x00, 0x19, 0x00, 'Z'});
    expectThenFence({});
}

} // namespace
