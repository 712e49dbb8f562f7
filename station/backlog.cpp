// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer backlog and its feeder thread.
#include "backlog.h"

#include "display.h"
#include "keyer/zarnmgr.h"
#include "link/linkstate.h"
#include "platform/mainthread.h"

#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <string>

namespace {

// A burst of drops that goes on this many ticks (a minute) is logged so far.
constexpr int DROP_REPORT_TICKS = 30;

// Lock order: backlogLock, then the keyer's own locks (the calls into the
// keyer), then wakeLock (the keyer's flow hook). Nothing takes backlogLock
// while holding one of the others.
std::mutex backlogLock;
uint8_t waiting[BACKLOG_SIZE];  // the bytes waiting, a ring from head on; backlogLock
int head = 0;                   // the oldest byte; backlogLock
int count = 0;                  // bytes waiting; backlogLock
int tailStart = 0;              // where the newest unit begins, counted from head; backlogLock
int tailMissing = 0;            // argument bytes the newest unit still waits for; backlogLock
int skipArgs = 0;               // argument bytes of a dropped command still to drop; backlogLock
long burstDrops = 0;            // bytes dropped in the burst not yet logged; backlogLock
bool droppedSinceTick = false;  // the burst went on since the last tick; backlogLock
int burstTicks = 0;             // ticks the burst has lasted; main thread
std::atomic<int> xoff{0};       // the flow stop (backlog_xoff); changed under backlogLock
std::atomic<void (*)()> xoffMoved{nullptr}; // told when xoff changed (backlog_start)

std::mutex wakeLock;            // the feeder's sleep; taken by the keyer's flow hook
std::condition_variable feederWake;
bool ringMoved = false;         // the ring drained, or the keyer opened or went away; wakeLock
bool feederStop = false;        // the feeder ends; wakeLock
MtWorker feeder;                // the feeder thread; started and ended by the main thread

uint8_t &at(int i) { return waiting[(head + i) % BACKLOG_SIZE]; }

bool keyerOpen() { return zarn_xoff() >= 0; }

// Queues one unit into the ring by its kind: a buffered command through the
// request that queues it whole, text through zarn_char.
int queueUnit(const uint8_t *u)
{
    switch (u[0]) {
    case ZARN_BUF_PTT: return zarn_buf_ptt(u[1]);
    case ZARN_BUF_KEY: return zarn_buf_key(u[1]);
    case ZARN_BUF_WAIT: return zarn_buf_wait(u[1]);
    case ZARN_BUF_MERGE: return zarn_mergechar(u[1], u[2]);
    case ZARN_BUF_WPM: return zarn_buf_wpm(u[1]);
    case ZARN_BUF_HSCW: return zarn_buf_hscw(u[1]);
    case ZARN_BUF_CANCEL_WPM: return zarn_cancel_bufwpm();
    case ZARN_BUF_NULL: return zarn_buffered_null();
    default: return zarn_char(u[0]);
    }
}

void dropFront(int n)
{
    head = (head + n) % BACKLOG_SIZE;
    count -= n;
    tailStart = tailStart > n ? tailStart - n : 0;
}

void emptyBacklog()
{
    head = count = tailStart = tailMissing = skipArgs = 0;
}

// Moves whole units from the front into the ring while it takes them. A
// unit the keyer refuses for another reason than a full ring (it closed, or
// the unit is not text it takes) is dropped, so that it cannot hold up what
// follows. backlogLock held.
void feedRing()
{
    while (count > 0) {
        const int n = zarn_unitLength(at(0));
        if (n > count)
            return; // a command whose arguments have not come yet
        uint8_t unit[3];
        for (int i = 0; i < n; ++i)
            unit[i] = at(i);
        const int rc = queueUnit(unit);
        if (rc == ZARN_ERR_FULL)
            return;
        dropFront(n);
        if (rc == ZARN_ERR_NOTOPEN)
            emptyBacklog();
    }
}

void countDrops(long n)
{
    burstDrops += n;
    droppedSinceTick = true;
}

// Where the newest unit begins, and how many of its bytes are still to
// come, found by walking the units from the front. backlogLock held.
void findTail()
{
    tailStart = tailMissing = 0;
    for (int i = 0; i < count;) {
        tailStart = i;
        i += zarn_unitLength(at(i));
        tailMissing = i > count ? i - count : 0;
    }
}

void append(uint8_t b)
{
    at(count) = b;
    ++count;
}

// One byte from the stream into the backlog, or dropped: a unit that does
// not fit is dropped whole, arguments that came before the drop included.
void take(uint8_t b)
{
    if (skipArgs > 0) {
        --skipArgs;
        countDrops(1);
    } else if (tailMissing > 0 && count < BACKLOG_SIZE) {
        append(b);
        --tailMissing;
    } else if (tailMissing > 0) {
        countDrops(count - tailStart + 1);
        skipArgs = tailMissing - 1;
        count = tailStart;
        findTail();
    } else if (count < BACKLOG_SIZE) {
        tailStart = count;
        tailMissing = zarn_unitLength(b) - 1;
        append(b);
    } else {
        skipArgs = zarn_unitLength(b) - 1;
        countDrops(1);
    }
}

// Sets the flow stop by the marks; true when it changed. backlogLock held.
bool updateXoff()
{
    const int was = xoff;
    if (count > BACKLOG_XOFF_ABOVE)
        xoff = 1;
    else if (count < BACKLOG_XON_BELOW)
        xoff = 0;
    return xoff != was;
}

// Runs change() under the lock, feeds the ring, and reports a change of the
// flow stop to the peer once the lock is released.
template <class Change> void changeBacklog(Change change)
{
    bool moved;
    {
        std::lock_guard<std::mutex> g(backlogLock);
        change();
        feedRing();
        moved = updateXoff();
    }
    if (auto tell = xoffMoved.load(); moved && tell)
        tell();
}

// The keyer's ring drained, or the keyer opened, closed or went away.
// Called with the keyer's locks held: it only wakes the feeder.
void ringDrained()
{
    {
        std::lock_guard<std::mutex> g(wakeLock);
        ringMoved = true;
    }
    feederWake.notify_one();
}

// Sleeps until the ring drained; false when the feeder must end.
bool feederWait()
{
    std::unique_lock<std::mutex> g(wakeLock);
    feederWake.wait(g, [] { return ringMoved || feederStop; });
    ringMoved = false;
    return !feederStop;
}

void feederThread()
{
    pthread_setname_np(pthread_self(), "keyer-backlog");
    while (feederWait()) {
        changeBacklog([] {
            if (!keyerOpen())
                emptyBacklog();
        });
    }
}

} // namespace

void backlog_start(void (*xoffChanged)())
{
    xoffMoved.store(xoffChanged);
    {
        std::lock_guard<std::mutex> g(wakeLock);
        feederStop = false;
        ringMoved = false;
    }
    flow_setListener(ringDrained);
    flow_watchKeyer();
    mt_start(feeder, feederThread);
}

void backlog_stop()
{
    flow_setListener(nullptr);
    {
        std::lock_guard<std::mutex> g(wakeLock);
        feederStop = true;
    }
    feederWake.notify_one();
    mt_join(feeder, -1);
    std::lock_guard<std::mutex> g(backlogLock);
    emptyBacklog();
    xoff = 0;
}

int backlog_put(uint8_t b)
{
    int rc = ZARN_OK;
    changeBacklog([&] {
        if (!keyerOpen()) {
            emptyBacklog();
            rc = ZARN_ERR_NOTOPEN;
        } else if (skipArgs == 0 && tailMissing == 0 && !zarn_beginsUnit(b)) {
            rc = ZARN_ERR_NOTTEXT;
        } else {
            take(b);
        }
    });
    return rc;
}

bool backlog_backspace()
{
    bool taken = false;
    changeBacklog([&] {
        if (count == 0)
            return;
        count = tailStart;
        skipArgs = 0;
        findTail();
        taken = true;
    });
    return taken;
}

void backlog_drop()
{
    changeBacklog([] {
        // The arguments still to come of a command that waited go too: they
        // must not become text.
        const int pending = tailMissing + skipArgs;
        emptyBacklog();
        skipArgs = pending;
    });
}

int backlog_xoff() { return xoff; }

int backlog_count()
{
    std::lock_guard<std::mutex> g(backlogLock);
    return count;
}

void backlog_tick()
{
    long drops = 0;
    {
        std::lock_guard<std::mutex> g(backlogLock);
        if (burstDrops == 0)
            return;
        ++burstTicks;
        if (droppedSinceTick && burstTicks < DROP_REPORT_TICKS) {
            droppedSinceTick = false;
            return;
        }
        drops = burstDrops;
        burstDrops = 0;
        burstTicks = 0;
        droppedSinceTick = false;
    }
    show_logLine("\r\nKeyer queue full: " + std::to_string(drops) + " characters dropped");
}
