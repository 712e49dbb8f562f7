// SPDX-License-Identifier: GPL-3.0-or-later
// The headless backend's event loop: input lines, one poll, watched
// descriptors, timers and the main thread's queued calls.
#include "dialog_headless_loop.h"

#include "dialog_backend.h"
#include "dialog_headless_controls.h"
#include "dialog_headless_input.h"
#include "dialog_headless_protocol.h"
#include "mainthread.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace {

struct HlTimer {
    Dialog *dlg;
    int id;
    int periodMs;
    HlClock::time_point next;
};

// A descriptor a dialog watches. Every dlg_watchSocket() call makes a new
// watch with a serial of its own, so that readiness polled for a watch that
// has since been ended or replaced finds no watch and is dropped.
struct HlWatch {
    Dialog *dlg;
    int fd;
    unsigned events;        // DLG_SOCK_* bits asked for
    uint64_t serial;
    bool handling = false;  // its DLG_SOCKET is being handled: not polled meanwhile
};

// A watch found ready by a poll, and the DLG_SOCK_* bits it is ready for.
struct HlReady {
    uint64_t serial;
    unsigned bits;
};

std::vector<HlTimer> timers;
std::vector<HlWatch> watches;
uint64_t lastSerial = 0;           // of the newest watch
uint64_t polls = 0;                // polls made so far, nested loops' included
int wakeFd = -1;                   // eventfd: a call was queued for the main thread
void (*beforeWait)() = nullptr;    // a journal writes the line under way

void fireTimers()
{
    const auto now = HlClock::now();
    for (size_t i = 0; i < timers.size(); ++i) {
        if (timers[i].next > now)
            continue;
        timers[i].next = now + std::chrono::milliseconds(timers[i].periodMs);
        Dialog *dlg = timers[i].dlg;
        dlg->proc(dlg, DLG_TIMER, static_cast<uintptr_t>(timers[i].id), 0);
    }
}

// How long the loop may sleep: until the next timer, or the end of a "sleep".
int pollTimeout(bool sleeping)
{
    auto now = HlClock::now();
    auto until = now + std::chrono::hours(1);
    for (const HlTimer &t : timers)
        until = std::min(until, t.next);
    if (sleeping)
        until = std::min(until, hlin_pauseEnd());
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
    return ms < 0 ? 0 : static_cast<int>(ms + 1);
}

void drainWake()
{
    uint64_t v;
    if (read(wakeFd, &v, sizeof v) < 0 && errno != EAGAIN)
        hl_complain(std::string("wake: ") + std::strerror(errno));
}

void wake()
{
    uint64_t one = 1;
    if (write(wakeFd, &one, sizeof one) < 0) {
        // The counter can only be full when a billion wake-ups are unread;
        // the loop is awake then anyway.
    }
}

short pollEvents(unsigned bits)
{
    return static_cast<short>(((bits & DLG_SOCK_READ) ? POLLIN : 0) | ((bits & DLG_SOCK_WRITE) ? POLLOUT : 0));
}

unsigned sockBits(short pollBits)
{
    return ((pollBits & POLLIN) ? unsigned{DLG_SOCK_READ} : 0u) | ((pollBits & POLLOUT) ? unsigned{DLG_SOCK_WRITE} : 0u);
}

// What a polled watch is ready for: an error or a hang-up (or a descriptor
// closed too early) makes it ready for all it asked for, so that the owner's
// next read or write finds out.
unsigned readyBits(const pollfd &p)
{
    return sockBits((p.revents & (POLLERR | POLLHUP | POLLNVAL)) ? p.events : p.revents);
}

// The descriptors one turn of the loop waits on: the wake-up, standard input
// while lines are read, and every watch whose event is not being handled.
struct PollSet {
    std::vector<pollfd> fds;
    size_t firstWatch = 0;          // fds from here on are watches'
    std::vector<uint64_t> serials;  // of those watches, in order
};

PollSet pollSet(int inputFd)
{
    PollSet set;
    set.fds.push_back({wakeFd, POLLIN, 0});
    if (inputFd >= 0)
        set.fds.push_back({inputFd, POLLIN, 0});
    set.firstWatch = set.fds.size();
    for (const HlWatch &w : watches) {
        if (w.handling)
            continue;
        set.fds.push_back({w.fd, pollEvents(w.events), 0});
        set.serials.push_back(w.serial);
    }
    return set;
}

std::vector<HlReady> readyWatches(const PollSet &set)
{
    std::vector<HlReady> ready;
    for (size_t i = set.firstWatch; i < set.fds.size(); ++i)
        if (set.fds[i].revents)
            ready.push_back({set.serials[i - set.firstWatch], readyBits(set.fds[i])});
    return ready;
}

HlWatch *findWatch(uint64_t serial)
{
    auto it = std::find_if(watches.begin(), watches.end(), [&](const HlWatch &w) { return w.serial == serial; });
    return it == watches.end() ? nullptr : &*it;
}

// Hands each watch that poll number turn found ready to its dialog, one
// event at a time. A handler may end or replace any watch and close its
// descriptor: a watch no longer there gets nothing. Once a nested loop (a
// dialog run by a handler) has polled, what this poll saw may be out of
// date, and the next poll looks again.
void serveWatches(const std::vector<HlReady> &ready, uint64_t turn)
{
    for (const HlReady &r : ready) {
        if (polls != turn)
            return;
        HlWatch *w = findWatch(r.serial);
        if (!w)
            continue;
        w->handling = true;
        Dialog *dlg = w->dlg;
        dlg->proc(dlg, DLG_SOCKET, static_cast<uintptr_t>(w->fd), static_cast<intptr_t>(r.bits));
        if ((w = findWatch(r.serial)))
            w->handling = false;
    }
}

// One turn of the loop: waits for a wake-up, standard input (unless sleeping
// or at its end), the watched descriptors and the next timer, then serves
// what came.
void serveOneTurn(bool sleeping)
{
    const int inputFd = sleeping ? -1 : hlin_fd();
    PollSet set = pollSet(inputFd);
    if (beforeWait)
        beforeWait();
    if (poll(set.fds.data(), set.fds.size(), pollTimeout(sleeping)) < 0 && errno != EINTR)
        hl_complain(std::string("poll: ") + std::strerror(errno));
    const uint64_t turn = ++polls;
    if (set.fds[0].revents & POLLIN)
        drainWake();
    if (inputFd >= 0 && (set.fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
        hlin_read();
    mt_runPending();
    serveWatches(readyWatches(set), turn);
    fireTimers();
}

} // namespace

void hlloop_install()
{
    if (wakeFd < 0)
        wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    mt_setWakeHook(wake);
}

void hlloop_beforeEachWait(void (*fn)()) { beforeWait = fn; }

void hlloop_runUntilEnded(Dialog *dlg)
{
    while (!dlg->ended) {
        const bool sleeping = hlin_paused();
        std::string line;
        if (!sleeping && hlin_takeLine(&line)) {
            hlproto_execute(line);
            mt_runPending();
            continue;
        }
        if (!sleeping && hlin_ended()) {
            // End of input closes the topmost dialog; one that will not
            // close is ended, so the program always comes to an end.
            dlg->proc(dlg, DLG_CLOSE, 0, 0);
            if (!dlg->ended)
                dlg_end(dlg, 0);
            continue;
        }
        serveOneTurn(sleeping);
    }
}

void hlloop_setTimer(Dialog *dlg, int timerId, int periodMs)
{
    std::erase_if(timers, [&](const HlTimer &t) { return t.dlg == dlg && t.id == timerId; });
    timers.push_back({dlg, timerId, periodMs, HlClock::now() + std::chrono::milliseconds(periodMs)});
}

void hlloop_watchSocket(Dialog *dlg, int fd, unsigned events)
{
    std::erase_if(watches, [&](const HlWatch &w) { return w.dlg == dlg && w.fd == fd; });
    if (events)
        watches.push_back({dlg, fd, events, ++lastSerial});
}

void hlloop_endWatches(Dialog *dlg)
{
    std::erase_if(watches, [&](const HlWatch &w) { return w.dlg == dlg; });
}

void hlloop_endTimers(Dialog *dlg)
{
    std::erase_if(timers, [&](const HlTimer &t) { return t.dlg == dlg; });
}
