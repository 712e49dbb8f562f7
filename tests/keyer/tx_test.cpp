// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer's requests and transmit thread on a pseudo-terminal: the exact
// command bytes, their order within a pass, settings sent by difference, the
// send ring with its flow flag, flow stop, backspace, break-in, clear and the
// close.
#include "keyertest.h"

#include <termios.h>
#include <unistd.h>

namespace {

class TxTest : public KeyerTest {
protected:
    // Makes the transmit thread busy writing a queued byte that the line does
    // not take (the pseudo-terminal's output is suspended), so that the
    // requests which follow gather for one pass.
    void occupyTransmitter(uint8_t byte)
    {
        ASSERT_EQ(tcflow(fake->slaveFd(), TCOOFF), 0);
        ASSERT_EQ(zarn_char(byte), ZARN_OK);
        ASSERT_TRUE(eventually([] { return zarn_queued() == 0; }));
    }
    void releaseLine() { ASSERT_EQ(tcflow(fake->slaveFd(), TCOON), 0); }

    // The bytes on the line up to the fence (which is not among them), for
    // lines whose length is not known; their bytes must not hold 00 11.
    Bytes lineUpToFence()
    {
        fence();
        Bytes got;
        for (Bytes b = fake->next(1); !b.empty(); b = fake->next(1)) {
            got.push_back(b[0]);
            if (got.size() >= 2 && got[got.size() - 2] == 0x00 && got.back() == 0x11) {
                got.resize(got.size() - 2);
                return got;
            }
        }
        ADD_FAILURE() << "no fence on the line: " << hexText(got);
        return got;
    }

    // Queues n characters '0', '1', ... while the keyer reports flow stop.
    Bytes queueHeld(int n)
    {
        Bytes text;
        for (int i = 0; i < n; ++i) {
            text.push_back(static_cast<uint8_t>('0' + i % 64));
            EXPECT_EQ(zarn_char(text.back()), ZARN_OK);
        }
        return text;
    }
};

const ZarnSettings LOADED = {0x44, 22, 6, 45, 12, 14, 8, 30, 1, 2, 15, 55, 48, 0x06, 255};
// The load command for LOADED.
const Bytes LOAD_OF_LOADED = {
    0x0F,                                     // load command
    0x44,                                     // modereg
    22,                                       // speed
    6,                                        // stconst
    45,                                       // weight
    12, 14,                                   // leadin, tail
    8, 30,                                    // minwpm, wpmrange
    1, 2,                                     // xtnd, kcomp
    15,                                       // farns
    55,                                       // sampadj
    48,                                       // ditdahratio
    0x06,                                     // pincfg
    255,                                      // potrange
    0x07,                                     // pot request
    0x15,                                     // status request
};

TEST_F(TxTest, EveryRequestInPassOrder)
{
    openKnown();
    occupyTransmitter('X');
    // Asked for in the reverse of the order they must go out in.
    zarn_set_lo_baud();
    zarn_set_hi_baud();
    zarn_paddlestat_off();
    zarn_paddlestat_on();
    zarn_setZarn2mode();
    zarn_setZarn1mode();
    zarn_backspace();
    zarn_directkey(0x03);
    zarn_pause(1);
    zarn_getspeedpot();
    zarn_key(1);
    zarn_pincfg(0x06);
    zarn_setmode(0x44);
    zarn_ditdah_ratio(45);
    zarn_keysample(60);
    zarn_setfarns(15);
    zarn_kcomp(12);
    zarn_xtnd1st(11);
    zarn_ptt_leadtail(30, 40);
    zarn_weight(55);
    zarn_st_freq(4);
    zarn_setup_speedpot(8, 30, 255);
    zarn_wpm(25);
    zarn_clearbuf();
    releaseLine();
    expectLine({
        'X',              // the queued byte the thread was writing
        0x0A,             // clear
        0x02, 25,         // speed
        0x05, 8, 30, 255, // pot: lowest speed, span, range
        0x01, 4,          // sidetone
        0x03, 55,         // weight
        0x04, 30, 40,     // PTT lead-in and tail
        0x10, 11,         // first-element extension
        0x11, 12,         // keying compensation
        0x0D, 15,         // Farnsworth speed
        0x12, 60,         // paddle sampling
        0x17, 45,         // dit/dah ratio
        0x0E, 0x44,       // mode register
        0x09, 0x06,       // pin configuration
        0x0B, 0x01,       // tune on
        0x07,             // pot request
        0x06, 0x01,       // pause on
        0x14, 0x03,       // software paddle
        0x08,             // backspace, the ring being empty
        0x00, 0x0A,       // Zarn1 mode
        0x00, 0x0B,       // Zarn2 mode
        0x00, 0x0F, 0x13, // paddle reports on, and a byte a keyer may take as its argument
        0x00, 0x10,       // paddle reports off
        0x00, 0x12,       // high baud
        0x00, 0x11,       // low baud
    });
}

// The load always goes before the mode, whether the two requests fall into
// one pass (the thread busy) or two.
TEST_F(TxTest, LoadBeforeMode)
{
    openKnown();
    zarn_send_defaults(&LOADED);
    zarn_setZarn2mode();
    expectLine(LOAD_OF_LOADED);
    expectLine({0x00, 0x0B}); // Zarn2 mode

    occupyTransmitter('X');
    zarn_setZarn2mode();
    zarn_send_defaults(&BASE_SETTINGS);
    releaseLine();
    expectLine({'X'});
    ASSERT_EQ(fake->next(18).size(), 18u);
    expectLine({0x00, 0x0B});
}

TEST_F(TxTest, SettingsGoByDifference)
{
    openKnown();
    zarn_wpm(25);
    zarn_wpm(25);
    expectThenFence({0x02, 25}); // once
    zarn_wpm(25);                // what was last sent
    expectThenFence({});
    zarn_setup_speedpot(10, 25, 255); // equal to the loaded values
    zarn_ptt_leadtail(10, 21);        // one of two changed: both go
    expectThenFence({0x04, 10, 21});
    // A load sets both copies: nothing else goes out beside it.
    zarn_send_defaults(&LOADED);
    zarn_wpm(LOADED.speed);
    expectLine(LOAD_OF_LOADED);
    expectThenFence({});
}

TEST_F(TxTest, ControlRequests)
{
    openKnown();
    zarn_key(5);
    expectThenFence({0x0B, 0x01}); // tune on
    zarn_key(0);
    expectThenFence({0x0B, 0x00}); // tune off
    zarn_pause(1);
    expectThenFence({0x06, 0x01}); // pause on
    zarn_pause(2);
    expectThenFence({0x06, 0x01}); // a different non-zero value is sent again
    zarn_directkey(2);
    expectThenFence({0x14, 0x02}); // software paddle
    zarn_directkey(2);
    expectThenFence({});
}

// What each queueing operation puts on the line.
TEST_F(TxTest, QueuedTextAndBufferedCommands)
{
    openKnown();
    const struct {
        const char *name;
        int (*queue)();
        Bytes line;
    } rows[] = {
        {"character", [] { return zarn_char('E'); }, {0x45}},
        {"PTT", [] { return zarn_buf_ptt(1); }, {0x18, 0x01}},
        {"key", [] { return zarn_buf_key(0); }, {0x19, 0x00}},
        {"wait", [] { return zarn_buf_wait(5); }, {0x1A, 0x05}},
        {"merge", [] { return zarn_mergechar('A', 'R'); }, {0x1B, 0x41, 0x52}},
        {"speed", [] { return zarn_buf_wpm(20); }, {0x1C, 20}},
        {"HSCW", [] { return zarn_buf_hscw(30); }, {0x1D, 30}},
        {"cancel speed", [] { return zarn_cancel_bufwpm(); }, {0x1E}},
        {"null", [] { return zarn_buffered_null(); }, {0x1F}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.queue(), ZARN_OK);
        expectLine(row.line);
    }
    // A whole unit goes as it is; anything else is no unit.
    EXPECT_EQ(zarn_queueUnit(ZarnUnit{{0x1B, 'A', 'R'}, 3}), ZARN_OK);
    expectLine({0x1B, 'A', 'R'});
    EXPECT_EQ(zarn_queueUnit(ZarnUnit{{0x1C, 20}, 1}), ZARN_ERR_NOTTEXT); // its argument missing
    EXPECT_EQ(zarn_queueUnit(ZarnUnit{{0x0B, 0x01}, 2}), ZARN_ERR_NOTTEXT); // tune: no unit at all
    expectThenFence({});
}

// The ring takes text units only. A byte that is neither a character nor
// part of a buffered command would act on the keyer at once (0B 01 tune,
// 14 02 paddle, 0F a load that swallows the next 15 bytes): it is refused,
// and nothing reaches the line. Argument bytes may have any value.
TEST_F(TxTest, OnlyTextUnitsAreQueued)
{
    openKnown();
    Bytes refused = {0x00, 0x7F, 0x80, 0xC5, 0xFF};
    for (uint8_t b = 0x01; b < ZARN_BUF_PTT; ++b)
        refused.push_back(b);
    for (uint8_t b : refused) {
        SCOPED_TRACE(static_cast<int>(b));
        EXPECT_EQ(zarn_char(b), ZARN_ERR_NOTTEXT);
    }
    EXPECT_EQ(zarn_queued(), 0);
    expectThenFence({});

    const Bytes units[] = {
        {' '}, {'~'},           // the first and the last character
        {0x18, 0x00},           // buffered PTT off, its argument a zero
        {0x1C, 0x0B},           // buffered speed 11: the argument is no tune command
        {0x1B, 'A', 0x0F},      // a merge takes two bytes of any value
        {0x1E}, {0x1F},         // commands without arguments
    };
    for (const Bytes &unit : units) {
        SCOPED_TRACE(hexText(unit));
        for (uint8_t b : unit)
            EXPECT_EQ(zarn_char(b), ZARN_OK);
        expectLine(unit);
    }
    expectThenFence({});
}

// Every change of the software paddle reaches the keyer in order, also a
// press and its release that come while the transmit thread is busy.
TEST_F(TxTest, EveryPaddleChangeReachesTheKeyer)
{
    openKnown();
    occupyTransmitter('X');
    for (uint8_t state : {2, 0, 1, 1, 3, 0})
        zarn_directkey(state);
    releaseLine();
    expectThenFence({
        'X',        // the queued byte the thread was writing
        0x14, 0x02, // left paddle closed
        0x14, 0x00, // open
        0x14, 0x01, // right paddle (asked for twice: one change)
        0x14, 0x03, // both
        0x14, 0x00, // open
    });

    // A flood between two passes is cut short, but ends in the newest state.
    occupyTransmitter('Y');
    for (int i = 0; i < 100; ++i)
        zarn_directkey(i % 2 ? 0 : 2);
    zarn_directkey(1);
    releaseLine();
    expectLine({'Y'});
    const Bytes line = lineUpToFence();
    ASSERT_GE(line.size(), 2u);
    EXPECT_LE(line.size(), 2u * 16) << hexText(line);
    EXPECT_EQ(hexText(Bytes(line.end() - 2, line.end())), hexText({0x14, 0x01})) << hexText(line);
}

TEST_F(TxTest, FlowStopHoldsTheRing)
{
    openKnown();
    for (uint8_t stop : {0xC1, 0xC9}) { // flow stop; a Zarn2 report of button 1
        SCOPED_TRACE(stop);
        sendStatus(stop);
        const Bytes text = queueHeld(3);
        expectThenFence({}); // requests still go, the text waits
        EXPECT_EQ(zarn_queued(), 3);
        sendStatus(0xC0);
        expectLine(text);
    }
}

TEST_F(TxTest, FlowFlagFrom43rdByteUntilFewerThan21)
{
    openKnown();
    sendStatus(0xC1);
    for (int i = 1; i <= 43; ++i) {
        ASSERT_EQ(zarn_char('a'), ZARN_OK);
        EXPECT_EQ(zarn_xoff(), i >= 43 ? 1 : 0) << i << " bytes queued";
    }
    // Take bytes back one by one: the flag stays until fewer than 21 remain.
    for (int left = 42; left >= 20; --left) {
        zarn_backspace();
        ASSERT_TRUE(eventually([&] { return zarn_queued() == left; }));
        EXPECT_EQ(zarn_xoff(), left >= 21 ? 1 : 0) << left << " bytes queued";
    }
    sendStatus(0xC0);
    expectLine(Bytes(20, 'a'));
}

TEST_F(TxTest, FullRingRefusesWithoutOverwriting)
{
    openKnown();
    sendStatus(0xC1);
    const Bytes text = queueHeld(63);
    EXPECT_EQ(zarn_buf_wpm(30), ZARN_ERR_FULL); // two bytes do not fit: none goes in
    EXPECT_EQ(zarn_queued(), 63);
    EXPECT_EQ(zarn_char('!'), ZARN_OK);
    EXPECT_EQ(zarn_char('?'), ZARN_ERR_FULL);
    EXPECT_EQ(zarn_queued(), 64);
    sendStatus(0xC0);
    Bytes expected = text;
    expected.push_back('!');
    expectLine(expected);
    expectThenFence({});
}

TEST_F(TxTest, BackspaceTakesBackOrGoesOn)
{
    openKnown();
    zarn_backspace();
    expectThenFence({0x08}); // nothing queued: the keyer's own buffer loses a character
    zarn_char('Z');
    expectLine({'Z'});
    EXPECT_EQ(zarn_backspace(), ZARN_OK);
    expectThenFence({0x08}); // Z, if the keyer still holds it

    sendStatus(0xC1);
    zarn_char('A');
    zarn_char('B');
    zarn_char('C');
    zarn_backspace();
    ASSERT_TRUE(eventually([] { return zarn_queued() == 2; }));
    zarn_char('D');
    zarn_buf_wpm(30); // a buffered command goes back whole, never its argument alone
    zarn_backspace();
    ASSERT_TRUE(eventually([] { return zarn_queued() == 3; }));
    expectThenFence({}); // nothing written for either take-back
    sendStatus(0xC0);
    expectLine({'A', 'B', 'D'});
    expectThenFence({});
}

// Backspace takes back the newest whole unit, so the next character never
// becomes a command's argument; and never a unit that lets an output go: a
// [N] (18 00) taken back would leave PTT on. A command still waiting for
// its argument stays too: its argument would otherwise be a command.
TEST_F(TxTest, BackspaceTakesBackWholeUnitsButNeverAnOutputOff)
{
    openKnown();
    sendStatus(0xC1);
    const uint8_t sequence[] = {
        'A',        // kept
        0x18, 0x00, // [N] as a message run queues it, byte by byte: kept
    };
    for (uint8_t b : sequence)
        zarn_char(b);
    EXPECT_EQ(zarn_backspace(), ZARN_ERR_KEPT);
    EXPECT_EQ(zarn_queued(), 3);
    zarn_char('E');
    zarn_buf_wpm(0x18); // an argument that looks like a command
    zarn_char('F');
    EXPECT_EQ(zarn_backspace(), ZARN_OK); // F
    EXPECT_EQ(zarn_backspace(), ZARN_OK); // 1C 18 as one
    EXPECT_EQ(zarn_queued(), 4);
    zarn_char(0x1A);                            // a command still waiting for its argument ...
    EXPECT_EQ(zarn_backspace(), ZARN_ERR_KEPT); // ... stays, and takes what comes next
    zarn_char('G');
    EXPECT_EQ(zarn_queued(), 6);
    sendStatus(0xC0);
    expectLine({'A', 0x18, 0x00, 'E', 0x1A, 'G'});
    // All written: a 0x08 would take back the keyer's newest, the wait; but
    // after [N] the keyer's newest is the PTT off, which stays.
    zarn_buf_ptt(0);
    expectLine({0x18, 0x00});
    EXPECT_EQ(zarn_backspace(), ZARN_ERR_KEPT);
    expectThenFence({});
}

// Backspaces that reach one pass each count: three take back three bytes,
// two on an empty ring send two.
TEST_F(TxTest, EveryBackspaceCounts)
{
    openKnown();
    sendStatus(0xC1);
    queueHeld(6);
    ASSERT_EQ(tcflow(fake->slaveFd(), TCOOFF), 0);
    zarn_wpm(30); // the pass that writes it waits for the line: the backspaces gather
    zarn_backspace();
    zarn_backspace();
    zarn_backspace();
    releaseLine();
    expectLine({0x02, 30});
    ASSERT_TRUE(eventually([] { return zarn_queued() == 3; })) << zarn_queued();
    sendStatus(0xC0);
    expectLine({'0', '1', '2'});

    ASSERT_EQ(tcflow(fake->slaveFd(), TCOOFF), 0);
    zarn_wpm(31);
    zarn_backspace();
    zarn_backspace();
    releaseLine();
    expectThenFence({0x02, 31, 0x08, 0x08});
}

// A buffered command leaves the ring with its argument or not at all: a
// request pass or a flow stop never comes between them.
TEST_F(TxTest, BufferedCommandIsNeverSplit)
{
    openKnown();
    // The transmit thread takes the command and its argument together; the
    // line holds the first byte while a request and a flow stop arrive.
    ASSERT_EQ(tcflow(fake->slaveFd(), TCOOFF), 0);
    ASSERT_EQ(zarn_buf_wpm(20), ZARN_OK);
    ASSERT_TRUE(eventually([] { return zarn_queued() == 0; }));
    zarn_wpm(25);
    sendStatus(0xC1);
    releaseLine();
    expectLine({0x1C, 20, 0x02, 25});
    sendStatus(0xC0);

    // A command queued byte by byte (as a message run queues it) waits for
    // its argument; requests go ahead meanwhile.
    ASSERT_EQ(zarn_char(ZARN_BUF_WPM), ZARN_OK);
    zarn_wpm(26);
    expectThenFence({0x02, 26});
    ASSERT_EQ(zarn_char(30), ZARN_OK);
    expectLine({0x1C, 30});

    // Held by flow stop before its command byte, a command is dropped whole
    // by a clear: the clear never becomes its argument.
    sendStatus(0xC1);
    ASSERT_EQ(zarn_char(ZARN_BUF_WPM), ZARN_OK);
    ASSERT_EQ(zarn_char(31), ZARN_OK);
    zarn_clearbuf();
    expectThenFence({0x0A});
    sendStatus(0xC0);
    expectThenFence({});

    // A merge goes with both of its letters.
    ASSERT_EQ(zarn_char(ZARN_BUF_MERGE), ZARN_OK);
    ASSERT_EQ(zarn_char('A'), ZARN_OK);
    zarn_wpm(27);
    expectThenFence({0x02, 27});
    ASSERT_EQ(zarn_char('R'), ZARN_OK);
    expectLine({0x1B, 'A', 'R'});
}

std::atomic<int> flowHookCalls{0};
void countFlowHook() { ++flowHookCalls; }

// Whoever waits for flow hears of every change of zarn_xoff()'s answer.
TEST_F(TxTest, FlowHookHearsTheFlowReturn)
{
    openKnown();
    zarn_setFlowHook(countFlowHook);
    sendStatus(0xC1);
    queueHeld(43);
    EXPECT_EQ(zarn_xoff(), 1);
    const int before = flowHookCalls.load();
    sendStatus(0xC0); // the ring drains below its low mark
    ASSERT_TRUE(eventually([] { return zarn_xoff() == 0; }));
    // The flag falls before the hook is told, on the transmit thread.
    EXPECT_TRUE(eventually([before] { return flowHookCalls.load() > before; }));
    const int beforeClose = flowHookCalls.load();
    ASSERT_EQ(zarn_close(), ZARN_OK);
    EXPECT_GT(flowHookCalls.load(), beforeClose);
    zarn_setFlowHook(nullptr);
}

// Waiting until everything asked for has been written.
TEST_F(TxTest, WaitSentEndsWhenTheLineHasEverything)
{
    openKnown();
    zarn_key(1);
    zarn_char('E');
    EXPECT_TRUE(zarn_waitSent(5000));
    expectLine({0x0B, 0x01, 'E'});
    sendStatus(0xC1);
    zarn_char('F');
    EXPECT_FALSE(zarn_waitSent(100)); // held by flow stop
    zarn_closeComm();
    EXPECT_FALSE(zarn_waitSent(100)); // no keyer
}

TEST_F(TxTest, BreakInDropsTheRing)
{
    openKnown();
    sendStatus(0xC1);
    queueHeld(43);
    EXPECT_EQ(zarn_xoff(), 1);
    sendStatus(0xC6); // break-in (and busy): flow stop is over, yet nothing may go
    ASSERT_TRUE(eventually([] { return zarn_queued() == 0; }));
    EXPECT_EQ(zarn_xoff(), 0);
    expectThenFence({}); // nothing written for the break-in itself
    zarn_char('Z');
    expectLine({'Z'});
}

TEST_F(TxTest, ClearEmptiesTheRing)
{
    openKnown();
    sendStatus(0xC1);
    queueHeld(43);
    EXPECT_EQ(zarn_xoff(), 1);
    zarn_clearbuf();
    expectThenFence({0x0A});
    EXPECT_EQ(zarn_queued(), 0);
    EXPECT_EQ(zarn_xoff(), 0);
    sendStatus(0xC0);
    expectThenFence({});
}

// A clear drops the text queued before it, not the text queued after it
// while the transmit thread was still busy (as text that reaches a remote
// side in the same read as its control point's Clear): that goes out after
// the clear command.
TEST_F(TxTest, TextQueuedAfterAClearGoesOutAfterIt)
{
    openKnown();
    occupyTransmitter('X');
    ASSERT_EQ(zarn_char('A'), ZARN_OK);
    zarn_clearbuf();
    ASSERT_EQ(zarn_char('E'), ZARN_OK);
    releaseLine();
    expectLine({'X', 0x0A, 'E'});
    expectThenFence({});
}

// The release lets go of everything in one pass, and of no more than went
// to the keyer: after the clear, tune, pause and the paddle; a buffered PTT
// off only once a PTT on went out; and never a zero-length key-down (19 00,
// a pulse on a keyer that times its key-downs): a key-down that went out is
// let go by a restart of the keyer's session, after which the mode and the
// reports are asked for again.
TEST_F(TxTest, ReleaseLetsGoOfEverythingInOnePass)
{
    openKnown();
    zarn_key(1);
    zarn_pause(1);
    zarn_directkey(2);
    expectThenFence({0x0B, 0x01, 0x06, 0x01, 0x14, 0x02});
    sendStatus(0xC1);
    queueHeld(3);
    zarn_char(ZARN_BUF_PTT); // a command waiting for its argument is dropped too
    ASSERT_EQ(zarn_release(), ZARN_OK);
    zarn_char(0x01);         // ... so its argument, alone, is no text
    expectThenFence({
        0x0A,       // clear
        0x0B, 0x00, // tune off
        0x06, 0x00, // pause off
        0x14, 0x00, // paddle open
    });
    EXPECT_EQ(zarn_queued(), 0);
    sendStatus(0xC0);
    expectThenFence({});

    zarn_setZarn2mode();
    zarn_paddlestat_on();
    zarn_buf_ptt(1);
    zarn_buf_key(5);
    expectLine({0x00, 0x0B, 0x00, 0x0F, 0x13, 0x18, 0x01, 0x19, 0x05});
    const size_t events = events_all().size();
    ASSERT_EQ(zarn_release(), ZARN_OK);
    expectThenFence({
        0x0A,                   // clear
        0x18, 0x00,             // buffered PTT off
        0x00, 0x03, 0x00, 0x02, // the session ends and begins again
        0x00, 0x0B,             // Zarn2 mode again
        0x00, 0x0F, 0x13,       // and the reports
    });
    fake->send({revision, 0xC0}); // the open's answer, then a status
    ASSERT_TRUE(events_wait(events + 1));
    EXPECT_EQ(events_all().back(), (KeyerEvent{ZARN_EV_STATUS, 0}));
    EXPECT_EQ(events_all().size(), events + 1); // the answer was no echo

    // With nothing on since, the clear alone goes; a close right after
    // leaves after it.
    zarn_release();
    zarn_setZarn1mode();
    EXPECT_EQ(zarn_close(), ZARN_OK);
    expectLine({0x0A, 0x00, 0x0A, 0x00, 0x03});
}

TEST_F(TxTest, Zarn1ModeThenClose)
{
    openKnown();
    zarn_setZarn1mode();
    EXPECT_EQ(zarn_close(), ZARN_OK);
    expectLine({
        0x00, 0x0A, // Zarn1 mode
        0x00, 0x03, // close
    });
}

// Every request made while no keyer is open is refused and leaves nothing
// behind; a mode request is taken and goes out after the next open.
TEST_F(TxTest, RequestsWhileClosed)
{
    const struct {
        const char *name;
        int (*call)();
    } refused[] = {
        {"st_freq", [] { return zarn_st_freq(9); }},
        {"wpm", [] { return zarn_wpm(33); }},
        {"weight", [] { return zarn_weight(33); }},
        {"ptt_leadtail", [] { return zarn_ptt_leadtail(33, 33); }},
        {"setup_speedpot", [] { return zarn_setup_speedpot(33, 33, 33); }},
        {"pincfg", [] { return zarn_pincfg(33); }},
        {"setfarns", [] { return zarn_setfarns(33); }},
        {"setmode", [] { return zarn_setmode(33); }},
        {"xtnd1st", [] { return zarn_xtnd1st(33); }},
        {"kcomp", [] { return zarn_kcomp(33); }},
        {"keysample", [] { return zarn_keysample(33); }},
        {"ditdah_ratio", [] { return zarn_ditdah_ratio(33); }},
        {"key", [] { return zarn_key(1); }},
        {"pause", [] { return zarn_pause(1); }},
        {"directkey", [] { return zarn_directkey(1); }},
        {"clearbuf", [] { return zarn_clearbuf(); }},
        {"backspace", [] { return zarn_backspace(); }},
        {"getspeedpot", [] { return zarn_getspeedpot(); }},
        {"release", [] { return zarn_release(); }},
        {"send_defaults", [] { return zarn_send_defaults(&LOADED); }},
        {"char", [] { return zarn_char('A'); }},
        {"buf_ptt", [] { return zarn_buf_ptt(1); }},
        {"buf_key", [] { return zarn_buf_key(1); }},
        {"buf_wait", [] { return zarn_buf_wait(1); }},
        {"mergechar", [] { return zarn_mergechar('A', 'B'); }},
        {"buf_wpm", [] { return zarn_buf_wpm(33); }},
        {"buf_hscw", [] { return zarn_buf_hscw(33); }},
        {"cancel_bufwpm", [] { return zarn_cancel_bufwpm(); }},
        {"buffered_null", [] { return zarn_buffered_null(); }},
        {"xoff", [] { return zarn_xoff(); }},
    };
    // Bring the keyer to a known state, then close it.
    openKnown();
    ASSERT_EQ(zarn_close(), ZARN_OK);
    expectLine({0x00, 0x03});

    for (const auto &r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.call(), ZARN_ERR_NOTOPEN);
    }
    EXPECT_EQ(zarn_paddlestat_on(), ZARN_OK);

    fake->rearm();
    ASSERT_EQ(openKeyer(), ZARN_OK);
    // The first pass after the open: what every open lets go of, and the
    // remembered mode request; nothing of the refused ones (a changed
    // setting, tune on, pause on, paddle, load).
    expectThenFence({
        0x0A,             // clear
        0x0B, 0x00,       // tune off
        0x06, 0x00,       // pause off
        0x14, 0x00,       // paddle open
        0x00, 0x0F, 0x13, // paddle reports on
    });
    EXPECT_EQ(zarn_queued(), 0);
}

// The module no longer writes: after the line is released, a marker byte
// written at the keyer's end of the pseudo-terminal is the next thing the
// fake reads.
void expectNothingMoreWritten(FakeKeyer &fake)
{
    ASSERT_EQ(tcflow(fake.slaveFd(), TCOON), 0);
    const uint8_t marker = 'M';
    ASSERT_EQ(write(fake.slaveFd(), &marker, 1), 1);
    EXPECT_EQ(fake.next(1), Bytes{marker});
}

// A line that stops taking bytes must not hang the close: the last pass is
// abandoned after the close's time limit.
TEST_F(TxTest, CloseOnALineThatStoppedReturns)
{
    openKnown();
    ASSERT_EQ(tcflow(fake->slaveFd(), TCOOFF), 0);
    zarn_wpm(30);
    EXPECT_EQ(zarn_close(), ZARN_OK);
    EXPECT_TRUE(keyerThreadsGone());
    EXPECT_EQ(zarnline_fd(), -1);
    expectNothingMoreWritten(*fake); // neither the speed nor the close command
}

// At the end of the process the keyer gets no further byte, even with
// requests and text pending, and nothing is left running.
TEST_F(TxTest, ExitWritesNothingMore)
{
    openKnown();
    ASSERT_EQ(tcflow(fake->slaveFd(), TCOOFF), 0);
    zarn_wpm(30);
    zarn_char('A');
    zarn_setZarn1mode();
    zarn_closeComm();
    EXPECT_TRUE(keyerThreadsGone());
    EXPECT_EQ(zarnline_fd(), -1);
    EXPECT_EQ(zarn_close(), ZARN_ERR_NOTOPEN);
    expectNothingMoreWritten(*fake);
}

} // namespace
