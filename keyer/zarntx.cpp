// SPDX-License-Identifier: GPL-3.0-or-later
// The sending side of the keyer: requests that record what is wanted, the
// 64-byte send ring of queued text, and the transmit thread, the only writer
// to the line once the keyer is open.
//
// A request sets a flag or a wanted value and wakes the thread, which then
// goes once through every kind of request in a fixed order and writes the
// command of each pending one. Settings go by difference: a command is sent
// only for the fields where the wanted record differs from the one last sent.
// Between passes the thread sends the queued text, one byte at a time, at
// least 3 ms apart, holding back while the keyer reports flow stop.
//
// The ring holds text units only (zarnunit.h): a printable character, or a
// buffered command with all of its arguments. Anything else would reach the
// keyer's command stream as an immediate command (tune, software paddle, a
// settings load that swallows what follows), so it is refused. A buffered
// command queued byte by byte waits outside the ring until it is whole; it
// leaves the ring as one unit, and a backspace takes it back as one.
//
// What a release must let go of depends on what went to the keyer: the
// thread notes each buffered PTT on and key-down it writes, so that a
// release sends only what is needed, and nothing that could key the
// transmitter on a keyer of either reading (zarnmgr.h, zarn_release).
#include "zarnint.h"
#include "zarnmgr.h"

#include "platform/mainthread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int RING_SIZE = 64;
constexpr int XOFF_ABOVE = 42; // bXoff is set once more bytes than this wait ...
constexpr int XON_BELOW = 21;  // ... and cleared when fewer than this remain
// Gap between one write and the next queued byte: the keyer's pace for
// queued text, whatever the port's own speed (a pseudo-terminal has none).
constexpr auto BYTE_SPACING = std::chrono::milliseconds(3);
// How long a stop waits for a unit of text being written to go out whole:
// three bytes and their spacing, with room for a slow line and a busy machine.
constexpr int UNIT_FINISH_MS = 500;
// A keyer that starts keying reports busy within a byte or two on the line;
// one that has not done so this long after a character was written keys
// nothing of it (a character without a sign), and counts as idle.
constexpr auto BUSY_REPORT_GRACE = std::chrono::milliseconds(200);

std::mutex sendLock;            // guards the ring, newZarns, curZarns, txSignalled, txBusy and
                                // what the keyer was sent (below); never held across a write
std::condition_variable txWake; // the transmit thread sleeps on it
std::condition_variable txIdle; // the transmit thread went to sleep with nothing left to do
bool txSignalled = false;       // a request waits for a pass (the thread's wake-up event)
bool txBusy = false;            // the transmit thread is writing a pass or a unit of text
std::atomic<void (*)()> flowHook{nullptr}; // told when zarn_xoff() may have changed

uint8_t sendBuf[RING_SIZE];     // queued text and buffered command bytes, in queueing order
int inPtr = 0;                  // next write position in sendBuf
int outPtr = 0;                 // next byte to send
int sendBufCnt = 0;             // bytes queued and not yet sent
std::atomic<uint8_t> bXoff{0};  // callers stop queueing while it is 1; changed under sendLock

ZarnSettings newZarns{};        // the settings the application asks for
ZarnSettings curZarns{};        // the settings last sent to the keyer; its minwpm scales the pot

// Wanted values of the control requests, and what was last sent of each
// (the last-sent ones belong to the transmit thread).
std::atomic<int> newTune{0}, newPause{0};
int curTune = 0, curPause = 0, curDirect = 0;

// Software paddle states asked for and not yet sent, oldest first: every
// change reaches the keyer in order, also a press and release that come
// between two passes. A full queue keeps its last entry the newest state.
constexpr int PADDLE_QUEUE = 16;
uint8_t paddleQueue[PADDLE_QUEUE]; // under sendLock
int paddleQueued = 0;              // entries in paddleQueue; under sendLock
uint8_t newDirect = 0;             // the last state asked for; under sendLock

// Software paddle changes asked for at a time of their own (zarn_directkeyAt),
// in time order: each joins the paddle queue when its time comes, and the
// transmit thread wakes for the first of them.
struct TimedPaddle {
    Clock::time_point at;
    uint8_t state;
};
constexpr int TIMED_PADDLES = 64;
TimedPaddle timedPaddles[TIMED_PADDLES]; // under sendLock
int timedCount = 0;                      // entries in timedPaddles; under sendLock

// A buffered command queued byte by byte (zarn_char), not yet whole; it
// enters the ring when its last argument comes.
ZarnUnitReader textReader; // under sendLock

// What the keyer was sent, as far as a release and a backspace need it; all
// under sendLock, written as a unit leaves the ring.
bool pttMayBeOn = false;       // a buffered PTT on went out since the open or the last release
bool keyMayBeDown = false;     // a buffered key-down went out since then
// The units written since the keyer's buffer was last cleared, newest last:
// what the keyer holds is always their newest part, so a 0x08 takes back
// the newest of them or nothing.
constexpr int WRITTEN_KEPT = 128;
ZarnUnit written[WRITTEN_KEPT];
int writtenCount = 0;          // of them, in written[0 ..)
bool writtenLost = false;      // older ones were let go of: what lies beyond is not known
Clock::time_point keyedAt;     // when the newest unit that takes time was written
bool statusSinceKeyed = true;  // a status came from the keyer after it
// The mode and the reports last asked for (transmit thread), to be asked
// for again after a restart of the keyer's session.
bool zarn2Asked = false;
bool reportsAsked = false;

// One-shot requests, cleared by the pass that sends them.
std::atomic<int> newClear{0};     // clear the keyer's buffer (the ring was emptied by the request)
std::atomic<int> doGetPot{0};     // ask for the pot value
std::atomic<int> doBlock{0};      // load the whole settings record
std::atomic<int> doBackSpace{0};  // how many backspaces found nothing queued: each sends 0x08
std::atomic<int> doRelease{0};    // what a release lets go of, after the clear of the same pass
std::atomic<int> doOpenRelease{0}; // the first pass after the handshake: clear, tune, pause, paddle off
std::atomic<int> setZarn1{0}, setZarn2{0}, setPSon{0}, setPSoff{0}, setHiBaud{0}, setLoBaud{0};
std::atomic<int> breakinClear{0}; // the keyer reported break-in: drop the ring
std::atomic<int> closeTx{0};      // last pass, then the close command; stays set until the next open
std::atomic<bool> abortTx{false}; // end now and write nothing more (exit, a close that timed out)

MtWorker txWorker;                // the transmit thread
Clock::time_point nextByteAt;     // earliest time for the next queued byte (transmit thread)

// ---- commands ----

// A settings command: its code and the fields it carries, sent whenever one
// of them differs between newZarns and curZarns. In pass order.
struct SettingCommand {
    uint8_t code;
    int count;
    uint8_t ZarnSettings::*field[3];
};
constexpr SettingCommand SETTING_COMMANDS[] = {
    {0x02, 1, {&ZarnSettings::speed}},
    {0x05, 3, {&ZarnSettings::minwpm, &ZarnSettings::wpmrange, &ZarnSettings::potrange}},
    {0x01, 1, {&ZarnSettings::stconst}},
    {0x03, 1, {&ZarnSettings::weight}},
    {0x04, 2, {&ZarnSettings::leadin, &ZarnSettings::tail}},
    {0x10, 1, {&ZarnSettings::xtnd}},
    {0x11, 1, {&ZarnSettings::kcomp}},
    {0x0D, 1, {&ZarnSettings::farns}},
    {0x12, 1, {&ZarnSettings::sampadj}},
    {0x17, 1, {&ZarnSettings::ditdahratio}},
    {0x0E, 1, {&ZarnSettings::modereg}},
    {0x09, 1, {&ZarnSettings::pincfg}},
};

// Admin commands (0x00 and a code) of the mode requests, in pass order.
struct ModeCommand {
    std::atomic<int> *flag;
    uint8_t code;
};
constexpr uint8_t ADMIN_ZARN1 = 0x0A, ADMIN_ZARN2 = 0x0B, ADMIN_REPORTS_ON = 0x0F, ADMIN_REPORTS_OFF = 0x10;
constexpr ModeCommand MODE_COMMANDS[] = {
    {&setZarn1, ADMIN_ZARN1},      // Zarn1 mode
    {&setZarn2, ADMIN_ZARN2},      // Zarn2 mode
    {&setPSon, ADMIN_REPORTS_ON},  // paddle-state reports on
    {&setPSoff, ADMIN_REPORTS_OFF}, // paddle-state reports off
    {&setHiBaud, 0x12},            // the keyer's high baud setting
    {&setLoBaud, 0x11},            // the keyer's low baud setting
};

constexpr uint8_t CMD_CLEAR = 0x0A, CMD_TUNE = 0x0B, CMD_GETPOT = 0x07, CMD_PAUSE = 0x06;
constexpr uint8_t CMD_DIRECT = 0x14, CMD_LOAD = 0x0F, CMD_GETSTATUS = 0x15, CMD_BACKSPACE = 0x08;
constexpr uint8_t ADMIN = 0x00, ADMIN_OPEN = 0x02, ADMIN_CLOSE = 0x03;
constexpr uint8_t OFF = 0x00;
// Follows 00 0F: a keyer that takes an argument there takes it; any other
// ignores it, as the wake byte of the handshake.
constexpr uint8_t REPORTS_ARGUMENT = 0x13;

// ---- the ring (callers hold sendLock) ----

// Lowers the flow flag; waiters for flow hear of it.
void ringXon()
{
    if (bXoff.exchange(0) != 0)
        zarntx_flowChanged();
}

// Drops everything queued, a command still waiting for its arguments too.
void ringEmpty()
{
    inPtr = outPtr = sendBufCnt = 0;
    zarnunit_reset(&textReader);
    ringXon();
}

// The keyer's buffer is cleared: nothing written before can be taken back.
void forgetWritten()
{
    writtenCount = 0;
    writtenLost = false;
}

void ringCountDown(int n)
{
    sendBufCnt -= n;
    if (sendBufCnt < XON_BELOW)
        ringXon();
}

uint8_t ringTake()
{
    const uint8_t b = sendBuf[outPtr];
    outPtr = (outPtr + 1) % RING_SIZE;
    ringCountDown(1);
    return b;
}

ZarnUnit ringTakeUnit()
{
    ZarnUnit u;
    u.count = static_cast<uint8_t>(zarn_unitLength(sendBuf[outPtr]));
    for (int i = 0; i < u.count; ++i)
        u.bytes[i] = ringTake();
    return u;
}

// The newest unit, and where it begins. Units are found from the oldest on:
// an argument byte may look like a command, so the ring cannot be read
// backwards.
ZarnUnit ringNewestUnit(int *start)
{
    int at = outPtr, left = sendBufCnt;
    ZarnUnit u;
    while (left > 0) {
        *start = at;
        u.count = static_cast<uint8_t>(zarn_unitLength(sendBuf[at]));
        for (int i = 0; i < u.count; ++i)
            u.bytes[i] = sendBuf[(at + i) % RING_SIZE];
        at = (at + u.count) % RING_SIZE;
        left -= u.count;
    }
    return u;
}

// Takes back the newest unit, unless it lets an output go.
bool ringTakeBackUnit()
{
    int start = outPtr;
    const ZarnUnit u = ringNewestUnit(&start);
    if (zarnunit_turnsOutputOff(u))
        return false;
    inPtr = start;
    ringCountDown(u.count);
    return true;
}

// A unit goes to the keyer: what a release or a backspace will need to know
// of it.
void noteWritten(const ZarnUnit &u)
{
    if (writtenCount == WRITTEN_KEPT) { // the oldest goes: the keyer has surely keyed it
        std::copy(written + 1, written + WRITTEN_KEPT, written);
        --writtenCount;
        writtenLost = true;
    }
    written[writtenCount++] = u;
    if (u.bytes[0] == ZARN_BUF_PTT && u.bytes[1] != 0)
        pttMayBeOn = true;
    if (u.bytes[0] == ZARN_BUF_KEY && u.bytes[1] != 0)
        keyMayBeDown = true;
    if (zarnunit_takesTime(u)) {
        keyedAt = Clock::now();
        statusSinceKeyed = false;
    }
}

// The keyer may still be keying what was written: it reports busy, or it
// has not reported since a unit that takes time went out and may be about
// to. *until is when the second kind of doubt ends.
bool keyerMayBeKeying(Clock::time_point *until)
{
    *until = Clock::time_point::max();
    if (zarnStatus1 & ZARN_ST_BUSY)
        return true;
    if (statusSinceKeyed)
        return false;
    *until = keyedAt + BUSY_REPORT_GRACE;
    return Clock::now() < *until;
}

// Queues one whole unit (all n bytes) or, when it does not fit, nothing.
int ringPutLocked(const uint8_t *bytes, int n)
{
    if (sendBufCnt + n > RING_SIZE)
        return ZARN_ERR_FULL;
    for (int i = 0; i < n; ++i) {
        sendBuf[inPtr] = bytes[i];
        inPtr = (inPtr + 1) % RING_SIZE;
    }
    sendBufCnt += n;
    if (sendBufCnt > XOFF_ABOVE)
        bXoff = 1;
    return ZARN_OK;
}

int ringPut(const uint8_t *bytes, int n)
{
    int rc;
    {
        std::lock_guard<std::mutex> g(sendLock);
        rc = ringPutLocked(bytes, n);
    }
    txWake.notify_one();
    return rc;
}

// One byte of text: a character, or a byte of a buffered command, which
// enters the ring once it is whole. Any other byte is refused.
int queueTextByte(uint8_t ch)
{
    int rc = ZARN_OK;
    {
        std::lock_guard<std::mutex> g(sendLock);
        ZarnUnit u;
        switch (zarnunit_feed(&textReader, ch, &u)) {
        case ZARN_UNIT_REFUSED: return ZARN_ERR_NOTTEXT;
        case ZARN_UNIT_WHOLE: rc = ringPutLocked(u.bytes, u.count); break;
        default: return ZARN_OK;
        }
    }
    txWake.notify_one();
    return rc;
}

int queueIfOpen(const uint8_t *bytes, int n) { return zarn_usable() ? ringPut(bytes, n) : ZARN_ERR_NOTOPEN; }

// ---- requests ----

void signalTx()
{
    {
        std::lock_guard<std::mutex> g(sendLock);
        txSignalled = true;
    }
    txWake.notify_one();
}

// Records a request with change() under the send lock and wakes the thread.
template <class Change> int request(Change change)
{
    if (!zarn_usable())
        return ZARN_ERR_NOTOPEN;
    {
        std::lock_guard<std::mutex> g(sendLock);
        change();
        txSignalled = true;
    }
    txWake.notify_one();
    return ZARN_OK;
}

int requestFlag(std::atomic<int> &flag)
{
    return request([&] { flag = 1; });
}

int requestSetting(uint8_t ZarnSettings::*field, uint8_t value)
{
    return request([&] { newZarns.*field = value; });
}

// Mode requests work while closed too: the flag waits for the next open.
int requestMode(std::atomic<int> &flag)
{
    {
        std::lock_guard<std::mutex> g(sendLock);
        flag = 1;
        txSignalled = true;
    }
    txWake.notify_one();
    return ZARN_OK;
}

// Queues a paddle state when it changes the last one asked for. Caller holds
// sendLock.
void queuePaddleState(uint8_t value)
{
    if (value == newDirect)
        return;
    newDirect = value;
    if (paddleQueued == PADDLE_QUEUE)
        --paddleQueued; // flooded: the newest state replaces the last queued one
    paddleQueue[paddleQueued++] = value;
}

// ---- timed software paddle changes (callers hold sendLock) ----

// Every timed change is forgotten: none of them reaches the keyer.
void dropTimedPaddles() { timedCount = 0; }

// The changes whose time has come join the paddle queue; true when any did.
bool takeDueTimedPaddles(Clock::time_point now)
{
    int due = 0;
    while (due < timedCount && timedPaddles[due].at <= now)
        ++due;
    if (due == 0)
        return false;
    for (int i = 0; i < due; ++i)
        queuePaddleState(timedPaddles[i].state);
    std::copy(timedPaddles + due, timedPaddles + timedCount, timedPaddles);
    timedCount -= due;
    return true;
}

// When the transmit thread must wake for the next timed change at the latest.
Clock::time_point nextTimedPaddle() { return timedCount ? timedPaddles[0].at : Clock::time_point::max(); }

// ---- the transmit thread ----

// Writes bytes to the line and starts the spacing before the next; false
// when the line did not take them.
bool txWriteNow(const uint8_t *bytes, uint32_t n)
{
    const bool taken = writeABuffer(bytes, n);
    nextByteAt = Clock::now() + BYTE_SPACING;
    return taken;
}

// Writes one command; nothing once the thread must stop without writing.
void txWrite(const uint8_t *bytes, uint32_t n)
{
    if (!abortTx)
        txWriteNow(bytes, n);
}

void txWrite(std::initializer_list<uint8_t> bytes) { txWrite(bytes.begin(), static_cast<uint32_t>(bytes.size())); }

void passBreakIn(bool asked)
{
    if (!asked)
        return;
    std::lock_guard<std::mutex> g(sendLock);
    ringEmpty();
}

void passSetting(const SettingCommand &c)
{
    uint8_t tbuf[4] = {c.code};
    {
        std::lock_guard<std::mutex> g(sendLock);
        bool differs = false;
        for (int i = 0; i < c.count; ++i)
            differs |= newZarns.*c.field[i] != curZarns.*c.field[i];
        if (!differs)
            return;
        for (int i = 0; i < c.count; ++i)
            tbuf[1 + i] = curZarns.*c.field[i] = newZarns.*c.field[i];
    }
    txWrite(tbuf, static_cast<uint32_t>(1 + c.count));
}

// An on/off control (tune, pause) sent as 1 or 0 when the wanted value
// differs from the last sent, or when forced (after an open, whatever the
// keyer was left with).
void passControl(uint8_t code, int want, int &sent, bool forced)
{
    if (want == sent && !forced)
        return;
    sent = want;
    txWrite({code, static_cast<uint8_t>(want != 0)});
}

void passCommand(bool asked, std::initializer_list<uint8_t> bytes)
{
    if (asked)
        txWrite(bytes);
}

void passLoad(bool asked)
{
    if (!asked)
        return;
    uint8_t tbuf[1 + sizeof(ZarnSettings) + 2];
    tbuf[0] = CMD_LOAD; // then the record, then the pot and status requests
    {
        std::lock_guard<std::mutex> g(sendLock);
        std::memcpy(tbuf + 1, &curZarns, sizeof curZarns);
    }
    tbuf[1 + sizeof(ZarnSettings)] = CMD_GETPOT;
    tbuf[2 + sizeof(ZarnSettings)] = CMD_GETSTATUS;
    txWrite(tbuf, sizeof tbuf);
}

// Each paddle state taken for the pass, in order; one equal to the state
// last sent changes nothing and is not sent. Forced: the paddle opens
// first, whatever the keyer was left with.
void passPaddles(const uint8_t *states, int n, bool forced)
{
    if (forced) {
        curDirect = OFF;
        txWrite({CMD_DIRECT, OFF});
    }
    for (int i = 0; i < n; ++i) {
        if (states[i] == curDirect)
            continue;
        curDirect = states[i];
        txWrite({CMD_DIRECT, states[i]});
    }
}

// A mode command, and what the keyer was asked for, for a restart of its
// session. The paddle-state reports' request carries its argument byte.
void passMode(const ModeCommand &m)
{
    if (m.code == ADMIN_ZARN1 || m.code == ADMIN_ZARN2)
        zarn2Asked = m.code == ADMIN_ZARN2;
    if (m.code == ADMIN_REPORTS_ON) {
        reportsAsked = true;
        txWrite({ADMIN, ADMIN_REPORTS_ON, REPORTS_ARGUMENT});
        return;
    }
    if (m.code == ADMIN_REPORTS_OFF)
        reportsAsked = false;
    txWrite({ADMIN, m.code});
}

// The keyer's session ends and begins again: the one way to let go of a
// latched key-down that sends no key-down on a keyer that times them. The
// open's answer is taken by the receive thread; the mode and the reports
// are asked for again.
void restartSession()
{
    txWrite({ADMIN, ADMIN_CLOSE});
    zarn_expectReopenAnswer();
    txWrite({ADMIN, ADMIN_OPEN});
    if (zarn2Asked)
        txWrite({ADMIN, ADMIN_ZARN2});
    if (reportsAsked)
        txWrite({ADMIN, ADMIN_REPORTS_ON, REPORTS_ARGUMENT});
}

// What a release lets go of beyond the clear, tune, pause and paddle: the
// buffered outputs that went to the keyer since the last release. A pass
// that also closes needs no restart: the close ends the session.
void passReleaseOutputs(bool asked, bool closing)
{
    if (!asked)
        return;
    bool ptt, key;
    {
        std::lock_guard<std::mutex> g(sendLock);
        ptt = std::exchange(pttMayBeOn, false);
        key = std::exchange(keyMayBeDown, false);
    }
    if (ptt)
        txWrite({ZARN_BUF_PTT, OFF});
    if (key && !closing)
        restartSession();
}

// The one-shot requests that a pass serves: those made before it began. One
// made while a pass runs waits for the next pass, so two requests reach the
// line in pass order whenever the first was made before the second: a load
// asked for before a mode always goes first, even when a pass was already
// past the load's place when the two came.
struct PassRequests {
    bool breakIn, clear, release, openRelease, getPot, load, close;
    int tune, pause; // as wanted when the pass began: a release's come in its own pass
    int backSpaces;
    bool mode[std::size(MODE_COMMANDS)];
    uint8_t paddles[PADDLE_QUEUE];
    int paddleCount;
};

PassRequests takeRequests()
{
    PassRequests r{};
    r.breakIn = breakinClear.exchange(0);
    r.clear = newClear.exchange(0);
    r.release = doRelease.exchange(0);
    r.openRelease = doOpenRelease.exchange(0);
    r.tune = newTune;
    r.pause = newPause;
    r.getPot = doGetPot.exchange(0);
    r.load = doBlock.exchange(0);
    r.backSpaces = doBackSpace.exchange(0);
    std::copy(paddleQueue, paddleQueue + paddleQueued, r.paddles);
    r.paddleCount = std::exchange(paddleQueued, 0);
    for (size_t i = 0; i < std::size(MODE_COMMANDS); ++i)
        r.mode[i] = MODE_COMMANDS[i].flag->exchange(0);
    r.close = closeTx; // stays set until the next open
    return r;
}

// One pass through every kind of request; true when it was the last one.
// Settings are compared as they stand when their turn comes; tune and pause
// as they were wanted when the pass began, so that the parts of one request
// (a release's tune off and its clear) never fall into two passes.
bool txPass(const PassRequests &r)
{
    passBreakIn(r.breakIn);
    passCommand(r.clear || r.openRelease, {CMD_CLEAR});
    for (const SettingCommand &c : SETTING_COMMANDS)
        passSetting(c);
    passControl(CMD_TUNE, r.tune, curTune, r.openRelease);
    passCommand(r.getPot, {CMD_GETPOT});
    passControl(CMD_PAUSE, r.pause, curPause, r.openRelease);
    passPaddles(r.paddles, r.paddleCount, r.openRelease);
    passReleaseOutputs(r.release, r.close);
    passLoad(r.load);
    for (int i = 0; i < r.backSpaces; ++i)
        txWrite({CMD_BACKSPACE});
    for (size_t i = 0; i < std::size(MODE_COMMANDS); ++i)
        if (r.mode[i])
            passMode(MODE_COMMANDS[i]);
    if (!r.close)
        return false;
    txWrite({ADMIN, ADMIN_CLOSE});
    return true;
}

enum class TxWork { PASS, UNIT, STOP };

// Sleeps until there is something to do. Requests go ahead of queued text;
// a timed paddle change becomes a request when its time comes; queued text
// waits while the keyer reports flow stop, and keeps its spacing.
TxWork txWaitForWork(ZarnUnit *unit, PassRequests *requests)
{
    std::unique_lock<std::mutex> g(sendLock);
    txBusy = false;
    Clock::time_point keyedUntil;
    for (;;) {
        if (abortTx)
            return TxWork::STOP;
        if (takeDueTimedPaddles(Clock::now()))
            txSignalled = true;
        if (txSignalled) {
            txSignalled = false;
            txBusy = true;
            *requests = takeRequests();
            return TxWork::PASS;
        }
        const Clock::time_point timed = nextTimedPaddle();
        if (sendBufCnt == 0 || (zarnStatus1 & ZARN_ST_XOFF)) {
            txIdle.notify_all();
            if (timed == Clock::time_point::max())
                txWake.wait(g);
            else
                txWake.wait_until(g, timed);
        } else if (Clock::now() < nextByteAt) {
            txWake.wait_until(g, std::min(nextByteAt, timed));
        } else if (sendBuf[outPtr] == ZARN_BUF_CANCEL_WPM && keyerMayBeKeying(&keyedUntil)) {
            txWake.wait_until(g, std::min(keyedUntil, timed)); // a status, the end of the doubt, or a timed change
        } else {
            txBusy = true;
            *unit = ringTakeUnit();
            noteWritten(*unit);
            return TxWork::UNIT;
        }
    }
}

// Writes a unit's bytes back to back, each as a write of its own with the
// usual spacing. A unit once begun is finished even when the thread is asked
// to stop meanwhile (a split command would make the keyer take whatever
// comes next as its argument); only a line that takes no more ends it.
void txWriteUnit(const ZarnUnit &unit)
{
    for (int i = 0; i < unit.count; ++i) {
        if (i > 0)
            std::this_thread::sleep_until(nextByteAt);
        if (!txWriteNow(&unit.bytes[i], 1))
            return;
    }
}

void zarnTxThread()
{
    pthread_setname_np(pthread_self(), "zarn-tx");
    nextByteAt = Clock::now();
    for (;;) {
        ZarnUnit unit;
        PassRequests requests;
        switch (txWaitForWork(&unit, &requests)) {
        case TxWork::STOP:
            return;
        case TxWork::UNIT:
            txWriteUnit(unit);
            break;
        case TxWork::PASS:
            if (txPass(requests))
                return;
            break;
        }
    }
}

} // namespace

void zarntx_start()
{
    {
        std::lock_guard<std::mutex> g(sendLock);
        ringEmpty();
        forgetWritten();
        pttMayBeOn = keyMayBeDown = false;
        // The first pass lets go of what the keyer may have been left with:
        // tune, pause and the software paddle are switched off, and what was
        // sent before a close no longer holds.
        doOpenRelease = 1;
        txSignalled = true;
        newTune = newPause = 0;
        newDirect = 0;
        paddleQueued = 0;
        dropTimedPaddles();
    }
    // The transmit thread's own, before it starts.
    curTune = curPause = curDirect = 0;
    zarn2Asked = reportsAsked = false;
    closeTx = 0;
    abortTx = false;
    mt_start(txWorker, zarnTxThread);
}

void zarntx_requestClose()
{
    closeTx = 1;
    signalTx();
}

bool zarntx_waitEnd(int limitMs) { return mt_join(txWorker, limitMs); }

void zarntx_abort()
{
    if (!txWorker.thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> g(sendLock);
        abortTx = true;
    }
    txWake.notify_one();
    // A unit of text being written is let finish; a write that the line
    // does not take within that time is abandoned.
    if (!mt_join(txWorker, UNIT_FINISH_MS)) {
        zarnline_abortWrites();
        mt_join(txWorker, -1);
    }
}

void zarntx_statusArrived(uint8_t status)
{
    {
        std::lock_guard<std::mutex> g(sendLock);
        zarnStatus1 = status;
        statusSinceKeyed = true;
        if (status & ZARN_ST_BREAKIN) {
            breakinClear = 1;
            txSignalled = true;
        }
    }
    txWake.notify_one();
}

uint8_t zarntx_lastMinWpm()
{
    std::lock_guard<std::mutex> g(sendLock);
    return curZarns.minwpm;
}

int zarn_queued()
{
    std::lock_guard<std::mutex> g(sendLock);
    return sendBufCnt;
}

void zarntx_flowChanged()
{
    if (auto hook = flowHook.load())
        hook();
}

void zarn_setFlowHook(void (*hook)()) { flowHook.store(hook); }

bool zarn_waitSent(int timeoutMs)
{
    std::unique_lock<std::mutex> g(sendLock);
    return txIdle.wait_for(g, std::chrono::milliseconds(timeoutMs), [] {
        return !zarn_usable() || (!txBusy && !txSignalled && sendBufCnt == 0 && timedCount == 0);
    }) && zarn_usable();
}

// ---- settings requests ----
int zarn_st_freq(uint8_t value) { return requestSetting(&ZarnSettings::stconst, value); }
int zarn_wpm(uint8_t value) { return requestSetting(&ZarnSettings::speed, value); }
int zarn_weight(uint8_t value) { return requestSetting(&ZarnSettings::weight, value); }
int zarn_pincfg(uint8_t value) { return requestSetting(&ZarnSettings::pincfg, value); }
int zarn_setfarns(uint8_t value) { return requestSetting(&ZarnSettings::farns, value); }
int zarn_setmode(uint8_t value) { return requestSetting(&ZarnSettings::modereg, value); }
int zarn_xtnd1st(uint8_t value) { return requestSetting(&ZarnSettings::xtnd, value); }
int zarn_kcomp(uint8_t value) { return requestSetting(&ZarnSettings::kcomp, value); }
int zarn_keysample(uint8_t value) { return requestSetting(&ZarnSettings::sampadj, value); }
int zarn_ditdah_ratio(uint8_t value) { return requestSetting(&ZarnSettings::ditdahratio, value); }

int zarn_ptt_leadtail(uint8_t lead, uint8_t tail)
{
    return request([&] {
        newZarns.leadin = lead;
        newZarns.tail = tail;
    });
}

int zarn_setup_speedpot(uint8_t minwpm, uint8_t wpmrange, uint8_t potrange)
{
    return request([&] {
        newZarns.minwpm = minwpm;
        newZarns.wpmrange = wpmrange;
        newZarns.potrange = potrange;
    });
}

// ---- control requests ----
int zarn_key(uint8_t state)
{
    return request([&] { newTune = state; });
}

int zarn_pause(uint8_t state)
{
    return request([&] { newPause = state; });
}

// A state now replaces whatever changes were still to come at their times.
int zarn_directkey(uint8_t value)
{
    return request([&] {
        dropTimedPaddles();
        queuePaddleState(value);
    });
}

int zarn_directkeyAt(uint8_t value, int64_t atUs)
{
    if (!zarn_usable())
        return ZARN_ERR_NOTOPEN;
    int rc = ZARN_OK;
    {
        std::lock_guard<std::mutex> g(sendLock);
        Clock::time_point at{std::chrono::microseconds(atUs)};
        if (timedCount > 0)
            at = std::max(at, timedPaddles[timedCount - 1].at); // never ahead of one asked for before
        if (timedCount == TIMED_PADDLES)
            rc = ZARN_ERR_FULL;
        else
            timedPaddles[timedCount++] = {at, value};
    }
    txWake.notify_one();
    return rc;
}

// The ring is emptied when the clear is asked for, not when its pass comes:
// text queued in between belongs after the clear, and goes out after it.
int zarn_clearbuf()
{
    return request([] {
        ringEmpty();
        forgetWritten();
        newClear = 1;
    });
}
// The newest unit is taken back at once, so that text queued after the
// backspace is never what it takes: a command still waiting for its
// arguments, else the last unit in the ring (a buffered command with its
// arguments as one). Only when nothing is queued does the backspace go on to
// the keyer, in the next pass.
int zarn_backspace()
{
    int kept = ZARN_OK;
    const int rc = request([&] {
        if (zarnunit_pending(textReader))
            kept = ZARN_ERR_KEPT;
        else if (sendBufCnt > 0)
            kept = ringTakeBackUnit() ? int{ZARN_OK} : int{ZARN_ERR_KEPT};
        else if (writtenCount == 0 ? writtenLost : zarnunit_turnsOutputOff(written[writtenCount - 1]))
            kept = ZARN_ERR_KEPT;
        else {
            writtenCount = std::max(writtenCount - 1, 0);
            ++doBackSpace;
        }
    });
    return rc != ZARN_OK ? rc : kept;
}
int zarn_getspeedpot() { return requestFlag(doGetPot); }

// Every part is asked for under one lock, so that one pass carries it all.
int zarn_release()
{
    return request([] {
        ringEmpty();
        forgetWritten();
        newClear = 1;
        newTune = 0;
        newPause = 0;
        dropTimedPaddles();
        queuePaddleState(0);
        doRelease = 1;
    });
}

int zarn_send_defaults(const ZarnSettings *state)
{
    // Both copies: the load replaces every field, so none differs afterwards.
    return request([&] {
        newZarns = curZarns = *state;
        doBlock = 1;
    });
}

// ---- mode requests ----
int zarn_setZarn1mode() { return requestMode(setZarn1); }
int zarn_setZarn2mode() { return requestMode(setZarn2); }
int zarn_paddlestat_on() { return requestMode(setPSon); }
int zarn_paddlestat_off() { return requestMode(setPSoff); }
int zarn_set_hi_baud() { return requestMode(setHiBaud); }
int zarn_set_lo_baud() { return requestMode(setLoBaud); }

// ---- queued text and buffered commands ----
int zarn_char(uint8_t ch) { return zarn_usable() ? queueTextByte(ch) : ZARN_ERR_NOTOPEN; }

int zarn_queueUnit(const ZarnUnit &u)
{
    if (u.count == 0 || !zarn_beginsUnit(u.bytes[0]) || u.count != zarn_unitLength(u.bytes[0]))
        return ZARN_ERR_NOTTEXT;
    return queueIfOpen(u.bytes, u.count);
}


// A buffered command: its code and one argument, queued together.
static int queueCommand(uint8_t code, uint8_t arg)
{
    const uint8_t bytes[] = {code, arg};
    return queueIfOpen(bytes, 2);
}

int zarn_buf_ptt(uint8_t state) { return queueCommand(ZARN_BUF_PTT, state); }
int zarn_buf_key(uint8_t state) { return queueCommand(ZARN_BUF_KEY, state); }
int zarn_buf_wait(uint8_t sec) { return queueCommand(ZARN_BUF_WAIT, sec); }
int zarn_buf_wpm(uint8_t wpm) { return queueCommand(ZARN_BUF_WPM, wpm); }
int zarn_buf_hscw(uint8_t lpm) { return queueCommand(ZARN_BUF_HSCW, lpm); }

int zarn_mergechar(uint8_t c1, uint8_t c2)
{
    const uint8_t bytes[] = {ZARN_BUF_MERGE, c1, c2};
    return queueIfOpen(bytes, 3);
}

// Commands without arguments: whole units of their own.
int zarn_cancel_bufwpm()
{
    const uint8_t code = ZARN_BUF_CANCEL_WPM;
    return queueIfOpen(&code, 1);
}

int zarn_buffered_null()
{
    const uint8_t code = ZARN_BUF_NULL;
    return queueIfOpen(&code, 1);
}

bool zarntx_ringHolds()
{
    std::lock_guard<std::mutex> g(sendLock);
    return sendBufCnt > 0;
}

uint8_t zarn_wpmAsked()
{
    std::lock_guard<std::mutex> g(sendLock);
    return newZarns.speed;
}

int zarn_xoff()
{
    if (!zarn_usable())
        return ZARN_ERR_NOTOPEN;
    return bXoff;
}
