// SPDX-License-Identifier: GPL-3.0-or-later
// Attaching the keyer: the open handshake, the receive thread that sorts
// every byte from the keyer into one of four events, the queries of what it
// stored, and the close.
#include "zarnint.h"
#include "zarnmgr.h"

#include "platform/mainthread.h"
#include "platform/serial.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <pthread.h>

std::atomic<int> bOpen{0};
std::atomic<uint8_t> zarnStatus1{0};

namespace {
using Clock = std::chrono::steady_clock;

std::atomic<int> lineGone{0}; // the open keyer's line went away; reset by zarn_open
std::atomic<uint8_t> openRevision{0}; // the revision the keyer answered its open with
// Until when the answer to a restart's open command is awaited (a
// time_since_epoch count; 0: none is awaited). Set by the transmit thread,
// taken by the receive thread.
std::atomic<Clock::rep> reopenAnswerUntil{0};
// A keyer answers an open command within a byte or two on the line.
constexpr auto REOPEN_ANSWER_TIME = std::chrono::milliseconds(250);
std::atomic<ZarnEventHandler> eventHandler{nullptr}; // where the receive thread's events go
// When the keyer last sent a byte (a time_since_epoch count), or was opened.
std::atomic<Clock::rep> lastHeard{0};

void heardNow() { lastHeard = Clock::now().time_since_epoch().count(); }

void zarnEvent(int lCmd, int lParam)
{
    if (ZarnEventHandler handler = eventHandler.load())
        handler(lCmd, lParam);
}
} // namespace

void zarn_setEventHandler(ZarnEventHandler handler) { eventHandler.store(handler); }

bool zarn_usable() { return bOpen == 1 && !lineGone; }

namespace {

constexpr int ECHO_RING_SIZE = 16;
// How long zarn_close lets the transmit thread finish its last pass: the
// longest pass (every request pending) is under 70 bytes, about 0.6 s at
// 1200 baud; a line that has not taken them by then has stopped.
constexpr int CLOSE_TX_LIMIT_MS = 2000;

std::atomic<int> runRxThread{0};   // the receive thread loops while it is non-zero
MtWorker rxWorker;                 // the receive thread; joined before the port closes
std::atomic<uint8_t> echoBuf[ECHO_RING_SIZE]; // the last echoed characters; overrun is not guarded
std::atomic<int> inEcho{0};        // next write position in echoBuf (receive thread); runs on across opens
std::atomic<int> outEcho{0};       // next read position in echoBuf (zarn_getecho)

// Handshake bytes.
constexpr uint8_t WAKE = 0x13;        // sent three times, each as a write of its own
constexpr uint8_t ECHO_TEST_BYTE = 0x55; // the first try's; each further try's is one more
// How long the echo test is tried: a keyer built on a board that restarts
// when its port opens (DTR rising) answers only after it has started.
constexpr auto ECHO_TEST_PATIENCE = std::chrono::milliseconds(2000);
constexpr uint8_t ECHO_TEST[] = {
    0x00,           // admin command
    0x04,           // echo test
    ECHO_TEST_BYTE, // the byte the keyer must send back
};
constexpr uint8_t OPEN_COMMAND[] = {
    0x00, // admin command
    0x02, // open: the keyer answers with its revision byte
};

void zarnStoreEcho(uint8_t v)
{
    const int at = inEcho.load();
    echoBuf[at] = v;
    inEcho = (at + 1) % ECHO_RING_SIZE;
}

// Reads and sorts every byte that is waiting; false when the keyer has gone
// away (end of file, error; *err is the error, 0 for end of file), after
// which the line must not be polled again: a hung-up line is always "ready"
// and would make the thread spin.
bool zarnReadWaiting(int line, int *err)
{
    uint8_t v;
    for (;;) {
        switch (serial_readByte(line, &v)) {
        case SERIAL_RX_BYTE:
            zarn_rxByte(v);
            if (!runRxThread)
                return true;
            break;
        case SERIAL_RX_NONE:
            return true;
        case SERIAL_RX_GONE:
            *err = errno;
            return false;
        }
    }
}

// The keyer went away: requests are refused from now on, and the
// application hears of it once.
void zarnLineLost(int err)
{
    lineGone = 1;
    zarntx_flowChanged();
    zarnEvent(ZARN_EV_LINEGONE, err);
}

// The receive thread: sleeps in poll() on the line and its stop descriptor.
void zarnRxThread()
{
    pthread_setname_np(pthread_self(), "zarn-rx");
    pollfd watch[2] = {{zarnline_rxStopFd(), POLLIN, 0}, {zarnline_fd(), POLLIN, 0}};
    nfds_t watched = 2;
    while (runRxThread) {
        if (poll(watch, watched, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (watch[0].revents)
            return;
        if (watched == 2 && watch[1].revents) {
            const bool hungUp = watch[1].revents & (POLLHUP | POLLERR | POLLNVAL);
            int err = 0;
            // After a hang-up only the stop descriptor is watched.
            if (!zarnReadWaiting(watch[1].fd, &err) || (hungUp && !(watch[1].revents & POLLIN))) {
                watched = 1;
                if (runRxThread)
                    zarnLineLost(err);
            }
        }
    }
}

void zarnStopReceiver()
{
    runRxThread = 0;
    zarnline_stopReceiver();
    // The handler on the receive thread may be waiting in mt_call() for the
    // main thread; mt_join serves such calls while it waits.
    mt_join(rxWorker, -1);
}

} // namespace

void zarn_expectReopenAnswer()
{
    reopenAnswerUntil = (Clock::now() + REOPEN_ANSWER_TIME).time_since_epoch().count();
}

// The answer to a restart's open command: taken here, it is no event.
static bool zarnIsReopenAnswer(uint8_t v)
{
    const Clock::rep until = reopenAnswerUntil;
    if (until == 0 || v != openRevision)
        return false;
    reopenAnswerUntil = 0;
    return Clock::now().time_since_epoch().count() <= until;
}

void zarn_rxByte(uint8_t v)
{
    heardNow();
    if (zarnIsReopenAnswer(v))
        return;
    // Paddle state is the four bytes 0xDC to 0xDF only, checked before status,
    // which they resemble. (A bare mask test, v & 0xDC == 0xDC, would also
    // take 0xFC to 0xFF, which are status bytes: busy, buttons and wait.)
    if ((v & 0xFC) == 0xDC) {
        zarnEvent(ZARN_EV_PADDLE, v & 0x03);
    } else if ((v & 0xC0) == 0xC0) { // status
        const uint8_t status = v & 0x3F;
        zarntx_statusArrived(status);
        zarnEvent(ZARN_EV_STATUS, status);
    } else if (v & 0x80) { // speed pot: an offset above the lowest pot speed
        const uint8_t wpm = static_cast<uint8_t>((v & 0x7F) + zarntx_lastMinWpm());
        zarnEvent(ZARN_EV_SPEEDPOT, wpm);
    } else { // echo of a sent character
        zarnStoreEcho(v);
        zarnEvent(ZARN_EV_ECHO, v);
    }
}

// Sends the wake bytes and the echo test with its test byte; false when the
// line does not take them (a keyer that stopped reading), which then counts
// as no echo.
static bool zarnSendEchoTest(uint8_t testByte)
{
    for (int i = 0; i < 3; ++i)
        if (!writeABuffer(&WAKE, 1))
            return false;
    const uint8_t test[] = {ECHO_TEST[0], ECHO_TEST[1], testByte};
    return writeABuffer(test, sizeof test);
}

// The echo test, tried again while the keyer may still be starting: 0, -1
// or -2. Each try has a test byte of its own; the answer to an earlier try
// that comes late is passed over.
static int zarnEchoTest()
{
    const Clock::time_point giveUp = Clock::now() + ECHO_TEST_PATIENCE;
    for (uint8_t testByte = ECHO_TEST_BYTE;; ++testByte) {
        if (!zarnSendEchoTest(testByte))
            return ZARN_ERR_NOECHO;
        uint8_t reply;
        while (readABuffer(&reply, 1)) {
            if (reply == testByte)
                return ZARN_OK;
            if (reply < ECHO_TEST_BYTE || reply > testByte)
                return ZARN_ERR_ECHOMISMATCH;
        }
        if (Clock::now() >= giveUp)
            return ZARN_ERR_NOECHO;
    }
}

int zarn_open(uint8_t *pRevision)
{
    const int echo = zarnEchoTest();
    if (echo != ZARN_OK)
        return echo;
    uint8_t reply;
    if (!writeABuffer(OPEN_COMMAND, sizeof OPEN_COMMAND) || !readABuffer(&reply, 1))
        return ZARN_ERR_NORESPONSE;
    zarnline_setHandshaking(false);
    *pRevision = reply;
    openRevision = reply;
    reopenAnswerUntil = 0;

    heardNow();
    zarntx_start();
    lineGone = 0;
    bOpen = 1;
    zarntx_flowChanged();
    // Set before the start, so that a close coming first still stops it.
    runRxThread = 1;
    mt_start(rxWorker, zarnRxThread);
    return ZARN_OK;
}

int zarn_close()
{
    if (bOpen != 1)
        return ZARN_ERR_NOTOPEN;
    zarntx_requestClose();
    bOpen = 0;
    zarntx_flowChanged();
    if (!zarntx_waitEnd(CLOSE_TX_LIMIT_MS))
        zarntx_abort();
    zarnStopReceiver();
    zarn_setDtr(0);
    zarnline_release();
    return ZARN_OK;
}

void zarn_closeComm()
{
    if (bOpen.exchange(0) != 0)
        zarntx_flowChanged();
    zarntx_abort();
    zarnStopReceiver();
    zarnline_release();
}


int zarn_getstatus()
{
    if (!zarn_usable())
        return ZARN_ERR_NOTOPEN;
    return zarnStatus1;
}

int64_t zarn_silentWhileBusyUs()
{
    if (!zarn_usable() || !(zarntx_ringHolds() || (zarnStatus1 & (ZARN_ST_BUSY | ZARN_ST_XOFF))))
        return 0;
    const Clock::duration silent = Clock::now() - Clock::time_point(Clock::duration(lastHeard.load()));
    return std::chrono::duration_cast<std::chrono::microseconds>(silent).count();
}

int zarn_getecho()
{
    if (!zarn_usable())
        return ZARN_ERR_NOTOPEN;
    const int at = outEcho.load();
    if (at == inEcho.load())
        return 0;
    const uint8_t ch = echoBuf[at];
    outEcho = (at + 1) % ECHO_RING_SIZE;
    return ch;
}
