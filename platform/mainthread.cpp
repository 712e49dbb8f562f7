// SPDX-License-Identifier: GPL-3.0-or-later
// The synchronous call into the main thread and owned worker threads.
#include "mainthread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

struct PendingCall {
    const std::function<void()> *fn;
    bool done;
};

std::mutex mtLock;                  // guards everything below
std::condition_variable mtChanged;  // a call was queued or finished, or a waiter must look again
std::deque<PendingCall *> mtQueue;  // calls waiting for the main thread
std::thread::id mtMainId;           // the thread that owns the windows
bool mtClosed = false;              // after mt_shutdown(): drop calls from other threads
unsigned long mtNotifies = 0;       // counts mt_notify() so waiters see every one
std::atomic<void (*)()> mtWakeHook{nullptr};

} // namespace

void mt_init()
{
    std::lock_guard<std::mutex> g(mtLock);
    mtMainId = std::this_thread::get_id();
    mtClosed = false;
}

void mt_setWakeHook(void (*hook)()) { mtWakeHook.store(hook); }

bool mt_isMainThread()
{
    std::lock_guard<std::mutex> g(mtLock);
    return std::this_thread::get_id() == mtMainId;
}

void mt_call(const std::function<void()> &fn)
{
    bool direct;
    {
        // Without a main thread (a test of the core alone) there is nobody to
        // hand the call to, so it runs where it is.
        std::lock_guard<std::mutex> g(mtLock);
        direct = mtMainId == std::thread::id() || std::this_thread::get_id() == mtMainId;
    }
    if (direct) {
        fn();
        return;
    }
    PendingCall call{&fn, false};
    {
        std::unique_lock<std::mutex> g(mtLock);
        if (mtClosed)
            return;
        mtQueue.push_back(&call);
        mtChanged.notify_all();
    }
    if (auto hook = mtWakeHook.load())
        hook();
    std::unique_lock<std::mutex> g(mtLock);
    mtChanged.wait(g, [&] { return call.done; });
}

void mt_runPending()
{
    for (;;) {
        PendingCall *call;
        {
            std::lock_guard<std::mutex> g(mtLock);
            if (mtQueue.empty())
                return;
            call = mtQueue.front();
            mtQueue.pop_front();
        }
        (*call->fn)();
        std::lock_guard<std::mutex> g(mtLock);
        call->done = true;
        mtChanged.notify_all();
    }
}

bool mt_waitFor(const std::function<bool()> &done, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        mt_runPending();
        unsigned long seen;
        {
            std::lock_guard<std::mutex> g(mtLock);
            seen = mtNotifies;
        }
        if (done())
            return true;
        std::unique_lock<std::mutex> g(mtLock);
        auto woken = [&] { return !mtQueue.empty() || mtNotifies != seen; };
        if (timeoutMs < 0) {
            mtChanged.wait(g, woken);
        } else if (!mtChanged.wait_until(g, deadline, woken)) {
            g.unlock();
            return done();
        }
    }
}

void mt_notify()
{
    std::lock_guard<std::mutex> g(mtLock);
    ++mtNotifies;
    mtChanged.notify_all();
}

void mt_shutdown()
{
    std::lock_guard<std::mutex> g(mtLock);
    mtClosed = true;
    for (PendingCall *call : mtQueue)
        call->done = true;
    mtQueue.clear();
    mtChanged.notify_all();
}

void mt_start(MtWorker &w, std::function<void()> body)
{
    w.finished.store(false);
    w.thread = std::thread([&w, body = std::move(body)] {
        body();
        w.finished.store(true);
        mt_notify();
    });
}

bool mt_running(const MtWorker &w) { return w.thread.joinable() && !w.finished.load(); }

bool mt_join(MtWorker &w, int timeoutMs)
{
    if (!w.thread.joinable())
        return true;
    auto ended = [&] { return w.finished.load(); };
    bool ok;
    if (mt_isMainThread()) {
        ok = mt_waitFor(ended, timeoutMs);
    } else {
        std::unique_lock<std::mutex> g(mtLock);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        if (timeoutMs < 0) {
            mtChanged.wait(g, ended);
            ok = true;
        } else {
            ok = mtChanged.wait_until(g, deadline, ended);
        }
    }
    if (!ok)
        return false;
    w.thread.join();
    return true;
}
