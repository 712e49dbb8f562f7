// SPDX-License-Identifier: GPL-3.0-or-later
// zarnsim and its byte log for the benchmarks.
#include "benchsim.h"

#include "support/simlog.h"
#include "support/zarnsim.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

BenchSim::~BenchSim() { stop(); }

bool BenchSim::start(const std::string &folder, const std::vector<std::string> &args, std::string *why)
{
    const std::string pipePath = folder + "/zarnsim.log";
    unlink(pipePath.c_str());
    if (mkfifo(pipePath.c_str(), 0600) != 0 ||
        (logFd = open(pipePath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) < 0 ||
        (stopFd = eventfd(0, EFD_CLOEXEC)) < 0) {
        *why = pipePath + ": " + std::strerror(errno);
        return false;
    }
    reader = std::thread([this] { readLoop(); });
    std::vector<std::string> simArgs = {"--log", "-"};
    simArgs.insert(simArgs.end(), args.begin(), args.end());
    *why = "zarnsim did not start";
    return zarnsim_start(&proc, simArgs, pipePath, &terminal);
}

void BenchSim::readLoop()
{
    pollfd p[2] = {{stopFd, POLLIN, 0}, {logFd, POLLIN, 0}};
    for (;;) {
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (p[1].revents)
            readWaiting();
        if (p[0].revents) {
            // zarnsim has ended: what it wrote last is still in the pipe.
            while (readWaiting()) {
            }
            return;
        }
    }
}

// Reads what the pipe holds now; false when it held nothing.
bool BenchSim::readWaiting()
{
    char buf[4096];
    const ssize_t n = read(logFd, buf, sizeof buf);
    if (n <= 0)
        return false;
    std::lock_guard<std::mutex> g(lock);
    pending.append(buf, static_cast<size_t>(n));
    for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
        take(pending.substr(0, nl));
        pending.erase(0, nl + 1);
    }
    grew.notify_all();
    return true;
}

// One line of the log (under the lock).
void BenchSim::take(const std::string &line)
{
    std::string direction;
    uint8_t byte;
    if (!simlog_parse(line, &direction, &byte))
        diagnostics.push_back(line);
    else if (direction == "rx")
        rx.push_back(byte);
}

Bytes BenchSim::received()
{
    std::lock_guard<std::mutex> g(lock);
    return rx;
}

bool BenchSim::waitReceived(const std::function<bool(const Bytes &)> &done, int timeoutMs)
{
    std::unique_lock<std::mutex> g(lock);
    return grew.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return done(rx); });
}

std::vector<std::string> BenchSim::notes()
{
    std::lock_guard<std::mutex> g(lock);
    return diagnostics;
}

void BenchSim::stop()
{
    child_stop(&proc);
    if (reader.joinable()) {
        const uint64_t one = 1;
        (void)!write(stopFd, &one, sizeof one);
        reader.join();
    }
    for (int *fd : {&logFd, &stopFd}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}
