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
// least 3 ms apart, holding back while the keyer reports flow stop. A
// buffered command and its arguments leave the ring as one unit, so nothing
// can come between them on the line.
#include "zarnint.h"
#include "zarnmgr.h"

#include "platform/mainthread.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <mutex>
#include <pthread.h>
#include <thread>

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

std::mutex sendLock;            // guards the ring, newZarns, curZarns, txSignalled, txBusy; never held across a write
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
std::atomic<int> newTune{0}, newPause{0}, newDirect{0};
int curTune = 0, curPause = 0, curDirect = 0;

// One-shot requests, cleared by the pass that sends them.
std::atomic<int> newClear{0};     // clear the keyer's buffer (the ring was emptied by the request)
std::atomic<int> doGetPot{0};     // ask for the pot value
std::atomic<int> doBlock{0};      // load the whole settings record
std::atomic<int> doBackSpace{0};  // how many backspaces wait: each takes back one byte or sends 0x08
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
constexpr ModeCommand MODE_COMMANDS[] = {
    {&setZarn1, 0x0A},  // Zarn1 mode
    {&setZarn2, 0x0B},  // Zarn2 mode
    {&setPSon, 0x0F},   // paddle-state reports on
    {&setPSoff, 0x10},  // paddle-state reports off
    {&setHiBaud, 0x12}, // the keyer's high baud setting
    {&setLoBaud, 0x11}, // the keyer's low baud setting
};

constexpr uint8_t CMD_CLEAR = 0x0A, CMD_TUNE = 0x0B, CMD_GETPOT = 0x07, CMD_PAUSE = 0x06;
constexpr uint8_t CMD_DIRECT = 0x14, CMD_LOAD = 0x0F, CMD_GETSTATUS = 0x15, CMD_BACKSPACE = 0x08;
constexpr uint8_t ADMIN = 0x00, ADMIN_CLOSE = 0x03;

// ---- the ring (callers hold sendLock) ----

// Lowers the flow flag; waiters for flow hear of it.
void ringXon()
{
    if (bXoff.exchange(0) != 0)
        zarntx_flowChanged();
}

void ringEmpty()
{
    inPtr = outPtr = sendBufCnt = 0;
    ringXon();
}

void ringCountDown()
{
    --sendBufCnt;
    if (sendBufCnt < XON_BELOW)
        ringXon();
}

uint8_t ringTake()
{
    const uint8_t b = sendBuf[outPtr];
    outPtr = (outPtr + 1) % RING_SIZE;
    ringCountDown();
    return b;
}

// How many bytes leave the ring together when b is the next one: a buffered
// command with its arguments, anything else alone.
int unitLength(uint8_t b)
{
    switch (b) {
    case ZARN_BUF_PTT:
    case ZARN_BUF_KEY:
    case ZARN_BUF_WAIT:
    case ZARN_BUF_WPM:
    case ZARN_BUF_HSCW: return 2;
    case ZARN_BUF_MERGE: return 3;
    default: return 1;
    }
}

// The longest unit: a merge and its two characters.
constexpr int MAX_UNIT = 3;
struct TextUnit {
    uint8_t bytes[MAX_UNIT];
    int count;
};

// True when the next unit is queued whole.
bool ringUnitReady() { return sendBufCnt > 0 && sendBufCnt >= unitLength(sendBuf[outPtr]); }

TextUnit ringTakeUnit()
{
    TextUnit u{{}, unitLength(sendBuf[outPtr])};
    for (int i = 0; i < u.count; ++i)
        u.bytes[i] = ringTake();
    return u;
}

// Queues all n bytes or, when they do not fit, none.
int ringPut(const uint8_t *bytes, int n)
{
    {
        std::lock_guard<std::mutex> g(sendLock);
        if (sendBufCnt + n > RING_SIZE)
            return ZARN_ERR_FULL;
        for (int i = 0; i < n; ++i) {
            sendBuf[inPtr] = bytes[i];
            inPtr = (inPtr + 1) % RING_SIZE;
        }
        sendBufCnt += n;
        if (sendBufCnt > XOFF_ABOVE)
            bXoff = 1;
    }
    txWake.notify_one();
    return ZARN_OK;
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

int requestCount(std::atomic<int> &counter)
{
    return request([&] { ++counter; });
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

// ---- the transmit thread ----

// Writes bytes to the line and starts the spacing before the next; false
// when the line did not take them.
bool txWriteNow(const uint8_t *bytes, uint32_t n)
{
    const bool written = writeABuffer(bytes, n);
    nextByteAt = Clock::now() + BYTE_SPACING;
    return written;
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

// A control value sent when the wanted one differs from the last sent; onOff
// sends it as 1 or 0.
void passControl(uint8_t code, const std::atomic<int> &wanted, int &sent, bool onOff)
{
    const int want = wanted;
    if (want == sent)
        return;
    sent = want;
    txWrite({code, static_cast<uint8_t>(onOff ? want != 0 : want)});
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

// Takes back the last queued byte; only an empty ring sends the backspace on.
void passBackSpace()
{
    {
        std::lock_guard<std::mutex> g(sendLock);
        if (sendBufCnt > 0) {
            inPtr = (inPtr + RING_SIZE - 1) % RING_SIZE;
            ringCountDown();
            return;
        }
    }
    txWrite({CMD_BACKSPACE});
}

// The one-shot requests that a pass serves: those made before it began. One
// made while a pass runs waits for the next pass, so two requests reach the
// line in pass order whenever the first was made before the second: a load
// asked for before a mode always goes first, even when a pass was already
// past the load's place when the two came.
struct PassRequests {
    bool breakIn, clear, getPot, load, close;
    int backSpaces;
    bool mode[std::size(MODE_COMMANDS)];
};

PassRequests takeRequests()
{
    PassRequests r{};
    r.breakIn = breakinClear.exchange(0);
    r.clear = newClear.exchange(0);
    r.getPot = doGetPot.exchange(0);
    r.load = doBlock.exchange(0);
    r.backSpaces = doBackSpace.exchange(0);
    for (size_t i = 0; i < std::size(MODE_COMMANDS); ++i)
        r.mode[i] = MODE_COMMANDS[i].flag->exchange(0);
    r.close = closeTx; // stays set until the next open
    return r;
}

// One pass through every kind of request; true when it was the last one.
// Settings and control values are compared as they stand when their turn
// comes.
bool txPass(const PassRequests &r)
{
    passBreakIn(r.breakIn);
    passCommand(r.clear, {CMD_CLEAR});
    for (const SettingCommand &c : SETTING_COMMANDS)
        passSetting(c);
    passControl(CMD_TUNE, newTune, curTune, true);
    passCommand(r.getPot, {CMD_GETPOT});
    passControl(CMD_PAUSE, newPause, curPause, true);
    passControl(CMD_DIRECT, newDirect, curDirect, false);
    passLoad(r.load);
    for (int i = 0; i < r.backSpaces; ++i)
        passBackSpace();
    for (size_t i = 0; i < std::size(MODE_COMMANDS); ++i)
        passCommand(r.mode[i], {ADMIN, MODE_COMMANDS[i].code});
    if (!r.close)
        return false;
    txWrite({ADMIN, ADMIN_CLOSE});
    return true;
}

enum class TxWork { PASS, UNIT, STOP };

// Sleeps until there is something to do. Requests go ahead of queued text;
// queued text waits while the keyer reports flow stop, or while the next
// unit is not queued whole, and keeps its spacing.
TxWork txWaitForWork(TextUnit *unit, PassRequests *requests)
{
    std::unique_lock<std::mutex> g(sendLock);
    txBusy = false;
    for (;;) {
        if (abortTx)
            return TxWork::STOP;
        if (txSignalled) {
            txSignalled = false;
            txBusy = true;
            *requests = takeRequests();
            return TxWork::PASS;
        }
        if (!ringUnitReady() || (zarnStatus1 & ZARN_ST_XOFF)) {
            txIdle.notify_all();
            txWake.wait(g);
        } else if (Clock::now() < nextByteAt) {
            txWake.wait_until(g, nextByteAt);
        } else {
            txBusy = true;
            *unit = ringTakeUnit();
            return TxWork::UNIT;
        }
    }
}

// Writes a unit's bytes back to back, each as a write of its own with the
// usual spacing. A unit once begun is finished even when the thread is asked
// to stop meanwhile (a split command would make the keyer take whatever
// comes next as its argument); only a line that takes no more ends it.
void txWriteUnit(const TextUnit &unit)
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
        TextUnit unit;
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
        txSignalled = false;
    }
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
        return !zarn_usable() || (!txBusy && !txSignalled && sendBufCnt == 0);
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

int zarn_directkey(uint8_t value)
{
    return request([&] { newDirect = value; });
}

// The ring is emptied when the clear is asked for, not when its pass comes:
// text queued in between belongs after the clear, and goes out after it.
int zarn_clearbuf()
{
    return request([] {
        ringEmpty();
        newClear = 1;
    });
}
int zarn_backspace() { return requestCount(doBackSpace); }
int zarn_getspeedpot() { return requestFlag(doGetPot); }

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
int zarn_char(uint8_t ch) { return queueIfOpen(&ch, 1); }

void local_zarn_char(uint8_t ch) { ringPut(&ch, 1); }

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

int zarn_cancel_bufwpm() { return zarn_char(ZARN_BUF_CANCEL_WPM); }

int zarn_buffered_null() { return zarn_char(ZARN_BUF_NULL); }

int zarn_xoff()
{
    if (!zarn_usable())
        return ZARN_ERR_NOTOPEN;
    return bXoff;
}
