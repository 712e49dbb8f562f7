// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM and SIGINT through a self-pipe.
#include "stopsignal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace {

constexpr int STOP_SIGNALS[] = {SIGTERM, SIGINT};

int readEnd = -1;                 // watched by the main window; main thread only
std::atomic<int> writeEnd{-1};    // read by the handler in whichever thread it runs
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free state");

// The handler: one byte into the pipe. A full pipe already says what this
// byte would; errno is the interrupted code's and stays as it was.
void onStopSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    if (write(writeEnd.load(std::memory_order_relaxed), &byte, 1) < 0) {
        // full: a stop is waiting already
    }
    errno = saved;
}

struct sigaction before[std::size(STOP_SIGNALS)]; // what the signals did before they were caught

void catchSignals()
{
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < std::size(STOP_SIGNALS); ++i)
        sigaction(STOP_SIGNALS[i], &sa, &before[i]);
}

void restoreSignals()
{
    for (size_t i = 0; i < std::size(STOP_SIGNALS); ++i)
        sigaction(STOP_SIGNALS[i], &before[i], nullptr);
}

} // namespace

bool stopsig_catch()
{
    int ends[2];
    if (readEnd >= 0 || pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return readEnd >= 0;
    readEnd = ends[0];
    writeEnd.store(ends[1]);
    catchSignals();
    return true;
}

int stopsig_fd() { return readEnd; }

void stopsig_take()
{
    char bytes[64];
    while (read(readEnd, bytes, sizeof bytes) > 0) {
    }
}

void stopsig_end()
{
    if (readEnd < 0)
        return;
    restoreSignals();
    // The handler loses the write end before it is closed.
    close(readEnd);
    close(writeEnd.exchange(-1));
    readEnd = -1;
}
