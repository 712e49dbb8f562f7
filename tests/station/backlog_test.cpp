// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer backlog against the real keyer module and a fake keyer on a
// pseudo-terminal: text the send ring cannot take waits, and goes on in
// order when the keyer lets the ring drain; buffered commands move, are
// taken back and are dropped as whole units; two streams never split each
// other's commands, and nothing of a stream that ended reaches the next.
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
    static void put(const Bytes &bytes, BacklogStream stream = BACKLOG_OWN)
    {
        for (uint8_t b : bytes)
            backlog_put(stream, b);
    }
    // The bytes of the 64 'A's in the ring, then rest, once the flow stop ends.
    void expectRingThen(const Bytes &rest)
    {
        sendStatus(0xC0);
        const Bytes wanted = concat({Bytes(64, 'A'), rest});
        EXPECT_EQ(hexText(fake->next(wanted.size(), 10000)), hexText(wanted));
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
// command with its argument. It keeps a command that lets an output go (the
// transmitter would stay on) and one whose argument has not come yet (the
// argument would become a command of its own). An empty backlog says so.
TEST_F(Backlog, BackspaceTakesBackWholeUnitsButNeverAnOutputOff)
{
    fillRing();
    put({'B', 0x18, 0x01, 'C'});
    EXPECT_EQ(backlog_backspace(BACKLOG_OWN), BACKLOG_TAKEN);
    EXPECT_EQ(backlog_count(), 3);
    EXPECT_EQ(backlog_backspace(BACKLOG_OWN), BACKLOG_TAKEN);
    EXPECT_EQ(backlog_count(), 1);
    put({0x1A});
    EXPECT_EQ(backlog_backspace(BACKLOG_OWN), BACKLOG_KEPT);
    put({0x19, 'D', 0x18, 0x00}); // 0x19 is the wait's argument
    EXPECT_EQ(backlog_backspace(BACKLOG_OWN), BACKLOG_KEPT);
    EXPECT_EQ(backlog_count(), 6);
    EXPECT_EQ(backlog_backspace(BACKLOG_PEER), BACKLOG_NONE); // nothing of the peer's waits
    expectRingThen({'B', 0x1A, 0x19, 'D', 0x18, 0x00});
    EXPECT_EQ(backlog_backspace(BACKLOG_OWN), BACKLOG_NONE);
}

// The peer's text and this station's come in at once (a converse pair):
// each stream's commands are put together on their own, and go whole.
TEST_F(Backlog, StreamsDoNotSplitEachOthersCommands)
{
    fillRing();
    backlog_put(BACKLOG_PEER, 0x1C);
    backlog_put(BACKLOG_OWN, 'X');
    backlog_put(BACKLOG_PEER, 25);
    backlog_put(BACKLOG_OWN, 0x18);
    backlog_put(BACKLOG_PEER, 'P');
    backlog_put(BACKLOG_OWN, 0x01);
    EXPECT_EQ(backlog_backspace(BACKLOG_PEER), BACKLOG_TAKEN); // the peer's P
    expectRingThen({'X', 0x1C, 25, 0x18, 0x01});
}

// A command the peer half sent when its connection ended: the next
// connection's first byte is a command of its own, not that argument.
TEST_F(Backlog, EndedStreamLeavesNothingForTheNext)
{
    fillRing();
    put({'H', 0x1C}, BACKLOG_PEER);
    releaseKeyer();
    backlog_endStream(BACKLOG_PEER);
    sendStatus(0xC0);
    expectLine({0x0A});
    put({0x1C, 0x19, 'A'}, BACKLOG_PEER);
    expectLine({0x1C, 0x19, 'A'});
    expectThenFence({});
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
    ASSERT_EQ(backlog_backspace(BACKLOG_OWN), BACKLOG_TAKEN);
    ASSERT_EQ(backlog_backspace(BACKLOG_OWN), BACKLOG_TAKEN);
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
        ASSERT_EQ(backlog_backspace(BACKLOG_OWN), BACKLOG_TAKEN);
    }
    EXPECT_EQ(backlog_xoff(), 0);
}

// Clear drops what waits here and in the ring before the keyer's release,
// and the argument still to come of a command it cut (the peer's sender may
// finish its character after the Clear).
TEST_F(Backlog, ClearDropsEverythingWaiting)
{
    fillRing();
    put(Bytes(100, 'x'), BACKLOG_PEER);
    put({ZARN_BUF_WPM}, BACKLOG_PEER);
    releaseKeyer();
    EXPECT_EQ(backlog_count(), 0);
    sendStatus(0xC0);
    put({'A', 'Z'}, BACKLOG_PEER);
    expectLine({0x0A, 'Z'});
    expectThenFence({});
}

} // namespace
