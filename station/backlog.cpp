// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer backlog and its feeder thread.
#include "backlog.h"

#include "display.h"
#include "keyer/zarnmgr.h"
#include "ports.h"
#include "link/linkstate.h"
#include "platform/mainthread.h"

#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <pthread.h>
#include <string>

namespace {

// A burst of drops that goes on this many ticks (a minute) is logged so far.
constexpr int DROP_REPORT_TICKS = 30;

// A unit waiting, with the stream it came from (a backspace takes back its
// own stream's).
struct Waiting {
    ZarnUnit unit;
    BacklogStream stream;
};

// Lock order: backlogLock, then the keyer's own locks (the calls into the
// keyer), then wakeLock (the keyer's flow hook). Nothing takes backlogLock
// while holding one of the others.
std::mutex backlogLock;
std::deque<Waiting> waiting;    // the units waiting, oldest first; backlogLock
int count = 0;                  // their bytes; backlogLock
ZarnUnitReader readers[2];      // each stream's unit being put together; backlogLock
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

bool keyerOpen() { return ports().keyer->xoff() >= 0; }

void emptyBacklog()
{
    waiting.clear();
    count = 0;
}

// Moves whole units from the front into the ring while it takes them. A
// unit the keyer refuses for another reason than a full ring (it closed, or
// the unit is not text it takes) is dropped, so that it cannot hold up what
// follows. backlogLock held.
void feedRing()
{
    while (!waiting.empty()) {
        const int rc = ports().keyer->queueUnit(waiting.front().unit);
        if (rc == ZARN_ERR_FULL)
            return;
        count -= waiting.front().unit.count;
        waiting.pop_front();
        if (rc == ZARN_ERR_NOTOPEN)
            emptyBacklog();
    }
}

void countDrops(long n)
{
    burstDrops += n;
    droppedSinceTick = true;
}

// A whole unit of a stream enters, or is dropped when it does not fit.
// backlogLock held.
void take(BacklogStream stream, const ZarnUnit &u)
{
    if (count + u.count > BACKLOG_SIZE) {
        countDrops(u.count);
        return;
    }
    waiting.push_back({u, stream});
    count += u.count;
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
    for (ZarnUnitReader &r : readers)
        zarnunit_reset(&r);
    xoff = 0;
}

int backlog_put(BacklogStream stream, uint8_t b)
{
    int rc = ZARN_OK;
    changeBacklog([&] {
        if (!keyerOpen()) {
            emptyBacklog();
            zarnunit_reset(&readers[stream]);
            rc = ZARN_ERR_NOTOPEN;
            return;
        }
        ZarnUnit u;
        switch (zarnunit_feed(&readers[stream], b, &u)) {
        case ZARN_UNIT_REFUSED: rc = ZARN_ERR_NOTTEXT; break;
        case ZARN_UNIT_WHOLE: take(stream, u); break;
        case ZARN_UNIT_DROPPED: // the rest of a command a clear cut: not a full backlog
        case ZARN_UNIT_MORE: break;
        }
    });
    return rc;
}

BacklogBackspace backlog_backspace(BacklogStream stream)
{
    BacklogBackspace found = BACKLOG_NONE;
    changeBacklog([&] {
        if (zarnunit_pending(readers[stream])) {
            found = BACKLOG_KEPT;
            return;
        }
        for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
            if (it->stream != stream)
                continue;
            if (zarnunit_turnsOutputOff(it->unit)) {
                found = BACKLOG_KEPT;
                return;
            }
            count -= it->unit.count;
            waiting.erase(std::next(it).base());
            found = BACKLOG_TAKEN;
            return;
        }
    });
    return found;
}

void backlog_drop()
{
    changeBacklog([] {
        emptyBacklog();
        for (ZarnUnitReader &r : readers)
            zarnunit_dropPending(&r);
    });
}

void backlog_endStream(BacklogStream stream)
{
    changeBacklog([&] { zarnunit_reset(&readers[stream]); });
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
