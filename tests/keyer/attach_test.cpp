// SPDX-License-Identifier: GPL-3.0-or-later
// Attaching the keyer on a pseudo-terminal: the handshake and its failures,
// the sorting of every byte from the keyer into events, the echo ring, the
// close, and a keyer that goes away.
#include "keyertest.h"

#include "platform/mainthread.h"
#include "support/counters.h"
#include "support/handshake.h"

#include <cerrno>
#include <ctime>
#include <future>
#include <termios.h>

namespace {

using AttachTest = KeyerTest;

TEST_F(AttachTest, HandshakeBytesAndRevision)
{
    ASSERT_EQ(openKeyer(), ZARN_OK);
    EXPECT_EQ(revision, 23);
    EXPECT_EQ(fake->handshakeBytes(), HANDSHAKE);
    EXPECT_TRUE(eventually([] { return keyerThreadCount() == 2; }));
    EXPECT_EQ(zarn_xoff(), 0);
}

struct HandshakeFailure {
    const char *name;
    int echoReply;
    int revision;
    int code;
    Bytes line;
};

class HandshakeFailureTest : public KeyerTest, public ::testing::WithParamInterface<HandshakeFailure> {};

TEST_P(HandshakeFailureTest, GivesCodeAndStartsNothing)
{
    const HandshakeFailure &f = GetParam();
    useFake(f.echoReply, f.revision);
    EXPECT_EQ(openKeyer(), f.code);
    const Bytes line = fake->handshakeBytes();
    if (f.code == ZARN_ERR_NOECHO) {
        // The echo test is tried again for a while, each try with a test
        // byte of its own: 0x55, 0x56, ...
        const size_t tryLength = WAKE_AND_ECHO_TEST.size();
        ASSERT_EQ(line.size() % tryLength, 0u) << hexText(line);
        EXPECT_GE(line.size() / tryLength, 2u);
        for (size_t t = 0; t < line.size() / tryLength; ++t) {
            Bytes again = WAKE_AND_ECHO_TEST;
            again.back() = static_cast<uint8_t>(again.back() + t);
            EXPECT_EQ(Bytes(line.begin() + static_cast<long>(t * tryLength),
                            line.begin() + static_cast<long>((t + 1) * tryLength)),
                      again);
        }
    } else {
        EXPECT_EQ(line, f.line);
    }
    EXPECT_TRUE(keyerThreadsGone());
    EXPECT_EQ(zarn_wpm(30), ZARN_ERR_NOTOPEN);
    EXPECT_EQ(zarn_getstatus(), ZARN_ERR_NOTOPEN);
    EXPECT_EQ(zarn_close(), ZARN_ERR_NOTOPEN);
    EXPECT_GE(zarnline_fd(), 0); // the port stays open for the caller to close
    zarn_closeComm();
    EXPECT_EQ(zarnline_fd(), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Keyers, HandshakeFailureTest,
    ::testing::Values(
        HandshakeFailure{"NoEcho", FakeKeyer::SILENT, 23, ZARN_ERR_NOECHO, WAKE_AND_ECHO_TEST},
        HandshakeFailure{"WrongEcho", 0x54, 23, ZARN_ERR_ECHOMISMATCH, WAKE_AND_ECHO_TEST},
        HandshakeFailure{"NoRevision", FakeKeyer::ECHO_TEST_BYTE, FakeKeyer::SILENT, ZARN_ERR_NORESPONSE,
                         HANDSHAKE}),
    [](const auto &row) { return std::string(row.param.name); });

// One byte from the keyer and what it must become.
struct Sorting {
    const char *name;   // what the row checks
    uint8_t byte;
    uint8_t minwpm;     // the pot's lowest speed last sent to the keyer
    KeyerEvent event;
    int statusAfter;    // zarn_getstatus() afterwards; the status before is 0x04
};

class SortingTest : public KeyerTest, public ::testing::WithParamInterface<Sorting> {};

TEST_P(SortingTest, ByteBecomesItsEvent)
{
    const Sorting &s = GetParam();
    openKnown();
    ZarnSettings settings = BASE_SETTINGS;
    settings.minwpm = s.minwpm;
    zarn_send_defaults(&settings);
    ASSERT_EQ(fake->next(18).size(), 18u);
    sendStatus(0xC4); // busy, as a known status before
    events_clear();

    fake->send({s.byte});
    ASSERT_TRUE(events_wait(1));
    EXPECT_EQ(events_all(), std::vector<KeyerEvent>{s.event});
    EXPECT_EQ(zarn_getstatus(), s.statusAfter);
    if (s.event.code == ZARN_EV_ECHO) {
        EXPECT_EQ(zarn_getecho(), s.byte);
        EXPECT_EQ(zarn_getecho(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, SortingTest,
    ::testing::Values(Sorting{"BreakInAndBusy", 0xC6, 10, {ZARN_EV_STATUS, 0x06}, 0x06},
                      Sorting{"PaddlesReleased", 0xDC, 10, {ZARN_EV_PADDLE, 0}, 0x04},   // paddle, not status
                      Sorting{"BothPaddles", 0xDF, 10, {ZARN_EV_PADDLE, 3}, 0x04},
                      Sorting{"StatusNearPaddle", 0xD8, 10, {ZARN_EV_STATUS, 0x18}, 0x18}, // 0xD8 & 0xDC is 0xD8
                      Sorting{"PotOffset", 0x85, 10, {ZARN_EV_SPEEDPOT, 15}, 0x04},      // offset 5 above 10
                      Sorting{"AllBitsStatus", 0xFF, 10, {ZARN_EV_STATUS, 0x3F}, 0x3F},  // not pot or paddle
                      Sorting{"StatusNotPaddle", 0xFC, 10, {ZARN_EV_STATUS, 0x3C}, 0x3C},
                      Sorting{"PotWrapsAround", 0xBF, 200, {ZARN_EV_SPEEDPOT, 7}, 0x04}, // (63 + 200) mod 256
                      Sorting{"EchoedLetter", 0x41, 10, {ZARN_EV_ECHO, 0x41}, 0x04},     // echoed 'A'
                      Sorting{"ZeroIsAnEcho", 0x00, 10, {ZARN_EV_ECHO, 0x00}, 0x04}),
    [](const auto &row) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "x%02X_", row.param.byte);
        return byte + std::string(row.param.name);
    });

// The echo ring is not guarded against overrun: sixteen unread echoes wrap
// it to empty, a seventeenth leaves only itself.
TEST_F(AttachTest, EchoRingOverrun)
{
    openKnown();
    const struct {
        int echoes;
        Bytes readBack;
    } cases[] = {{15, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O'}},
                 {16, {}},
                 {17, {'Q'}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.echoes);
        events_clear();
        Bytes echoes;
        for (int i = 0; i < c.echoes; ++i)
            echoes.push_back(static_cast<uint8_t>('A' + i));
        fake->send(echoes);
        ASSERT_TRUE(events_wait(echoes.size()));
        Bytes read;
        for (int ch = zarn_getecho(); ch > 0; ch = zarn_getecho())
            read.push_back(static_cast<uint8_t>(ch));
        EXPECT_EQ(read, c.readBack);
    }
}

// Any stream of bytes is sorted, one event a byte, without a stall.
TEST_F(AttachTest, EveryByteGivesOneEvent)
{
    openKnown();
    events_clear();
    Bytes all;
    for (int round = 0; round < 4; ++round)
        for (int i = 0; i < 256; ++i)
            all.push_back(static_cast<uint8_t>(i * 37 + round));
    fake->send(all);
    ASSERT_TRUE(events_wait(all.size()));
    EXPECT_EQ(events_all().size(), all.size());
}

TEST_F(AttachTest, QueriesAndCloseWhileClosed)
{
    EXPECT_EQ(zarn_getstatus(), ZARN_ERR_NOTOPEN);
    EXPECT_EQ(zarn_getecho(), ZARN_ERR_NOTOPEN);
    EXPECT_EQ(zarn_xoff(), ZARN_ERR_NOTOPEN);
    EXPECT_EQ(zarn_close(), ZARN_ERR_NOTOPEN);
    zarn_closeComm(); // safe with nothing open
}

TEST_F(AttachTest, CloseSendsCloseCommandAndEndsThreads)
{
    openKnown();
    EXPECT_EQ(zarn_close(), ZARN_OK);
    expectLine({0x00, 0x03}); // close command
    EXPECT_TRUE(keyerThreadsGone());
    EXPECT_EQ(zarnline_fd(), -1);
    EXPECT_EQ(zarn_close(), ZARN_ERR_NOTOPEN);
    EXPECT_EQ(zarn_wpm(30), ZARN_ERR_NOTOPEN);
}

// The event handler may be waiting for the main thread when the main thread
// closes the keyer: the close serves that call while it waits for the
// receive thread, instead of deadlocking.
TEST_F(AttachTest, CloseServesTheHandlerWaitingForTheMainThread)
{
    mt_init();
    openKnown();
    std::atomic<bool> waiting{false};
    std::atomic<bool> ran{false};
    events_setHook([&](const KeyerEvent &) {
        waiting = true;
        mt_call([&] { ran = true; });
    });
    fake->send({0x41});
    ASSERT_TRUE(eventually([&] { return waiting.load(); }));
    EXPECT_EQ(zarn_close(), ZARN_OK);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(keyerThreadsGone());
}

// The keyer goes away (the pseudo-terminal's master closes, as a USB keyer
// that is pulled out): the application hears of it once, the receive thread
// does not spin on the hung-up line, the keyer counts as not open, and the
// close still works.
TEST_F(AttachTest, KeyerThatGoesAway)
{
    openKnown();
    const size_t before = events_all().size();
    fake->unplug();
    ASSERT_TRUE(events_wait(before + 1));
    const KeyerEvent gone = events_all().back();
    EXPECT_EQ(gone.code, ZARN_EV_LINEGONE);
    EXPECT_TRUE(gone.param == 0 || gone.param == EIO) << gone.param;
    const double cpuBefore = processCpuSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double used = processCpuSeconds() - cpuBefore;
    EXPECT_LT(used, 0.05) << "CPU seconds while idle after the hang-up";
    EXPECT_EQ(events_all().size(), before + 1);
    EXPECT_EQ(zarn_wpm(30), ZARN_ERR_NOTOPEN);
    EXPECT_EQ(zarn_char('A'), ZARN_ERR_NOTOPEN);
    EXPECT_EQ(zarn_xoff(), ZARN_ERR_NOTOPEN);
    EXPECT_EQ(zarn_getstatus(), ZARN_ERR_NOTOPEN);
    EXPECT_EQ(zarn_close(), ZARN_OK);
    EXPECT_TRUE(keyerThreadsGone());
    EXPECT_EQ(zarnline_fd(), -1);
}

// A keyer whose line takes no bytes (its output suspended, as a USB keyer
// that stopped reading) cannot hold the caller of the handshake: the open
// fails as a keyer without an echo would, and the port can be released.
TEST_F(AttachTest, LineThatTakesNothingFailsTheHandshake)
{
    ASSERT_EQ(tcflow(fake->slaveFd(), TCOOFF), 0);
    ASSERT_EQ(zarn_openComm(TEST_PORT), ZARN_OK) << zarn_openError();
    auto opened = std::async(std::launch::async, [this] { return zarn_open(&revision); });
    const bool ended = opened.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!ended)
        zarnline_abortWrites(); // frees the stuck write so the test can end
    ASSERT_TRUE(ended) << "zarn_open still waiting for the line after 10 s";
    EXPECT_EQ(opened.get(), ZARN_ERR_NOECHO);
    zarn_closeComm();
    EXPECT_EQ(zarnline_fd(), -1);
    ASSERT_EQ(tcflow(fake->slaveFd(), TCOON), 0);
    fake->rearm();
    EXPECT_EQ(openKeyer(), ZARN_OK); // the same port opens again once the line moves
}

} // namespace
