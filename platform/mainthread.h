// SPDX-License-Identifier: GPL-3.0-or-later
// The main thread, the synchronous call into it, and worker threads.
//
// Windows, dialogs and their controls belong to the main thread. Another
// thread that needs one (the keyer's receive thread, a message sender) calls
// mt_call(), which runs the function on the main thread and returns when it
// has run: the synchronous window call of a classic dialog manager. The event
// loop of the active backend runs queued calls whenever the wake hook tells it
// to; mt_waitFor() and mt_join() serve them too, so the main thread can wait
// for a worker that is itself waiting on the main thread.
//
// After mt_shutdown() (the program's windows are gone) calls from other
// threads return at once without running, so no worker can hang on a main
// thread that no longer listens.
//
// Thread context: mt_call(), mt_notify() and mt_isMainThread() from any
// thread; everything else on the main thread only.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

// The calling thread becomes the main thread and calls are served again.
void mt_init();
// Installs the function that nudges the backend's event loop when a call is
// queued; it is called from the queueing thread and must be thread-safe.
void mt_setWakeHook(void (*hook)());
bool mt_isMainThread();
// Runs fn on the main thread and returns when it has run (directly when
// already there), or at once after mt_shutdown().
void mt_call(const std::function<void()> &fn);
// Runs every queued call. Main thread.
void mt_runPending();
// Serves calls until done() holds or timeoutMs (negative: no limit) passes;
// returns done(). done() is tested again after each mt_notify().
bool mt_waitFor(const std::function<bool()> &done, int timeoutMs);
// Wakes mt_waitFor() to test its condition again.
void mt_notify();
// Calls from other threads are dropped from now on; queued ones are released.
void mt_shutdown();

// A thread with an owner: started by mt_start(), ended by mt_join().
struct MtWorker {
    std::thread thread;
    std::atomic<bool> finished{false};
};

// Starts body on a new thread. The worker must not be running.
void mt_start(MtWorker &w, std::function<void()> body);
// True while the worker's thread exists and its body has not returned.
bool mt_running(const MtWorker &w);
// Waits up to timeoutMs (negative: no limit) for the body to return, serving
// calls meanwhile when on the main thread, then joins. Returns false, and
// leaves the thread running, when it did not end in time. A worker that was
// never started counts as ended.
bool mt_join(MtWorker &w, int timeoutMs);
