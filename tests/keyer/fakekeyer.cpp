// SPDX-License-Identifier: GPL-3.0-or-later
// A keyer on a pseudo-terminal made by the test.
#include "fakekeyer.h"
#include "support/counters.h"
#include "support/eventually.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
constexpr uint8_t POT_REQUEST = 0x07;
} // namespace

FakeKeyer::FakeKeyer(int echoReplyIn, int revisionIn) : echoReply(echoReplyIn), revision(revisionIn) {}

FakeKeyer::~FakeKeyer()
{
    unplug();
    if (slaveSide >= 0)
        close(slaveSide);
}

bool FakeKeyer::start(std::string *why)
{
    // The slave can only be opened once grantpt and unlockpt have succeeded on the master. What a
    // failed start has opened stays in the members, for the destructor to close.
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        *why = std::string("posix_openpt: ") + std::strerror(errno);
        return false;
    }
    slave = ptsname(master);
    // Held until the destructor: while a slave descriptor is open, Linux does not end the master's
    // reads with EIO, even when the code under test closes its own.
    slaveSide = open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    stopFd = eventfd(0, EFD_CLOEXEC);
    if (slaveSide < 0 || stopFd < 0) {
        *why = slave + ": " + std::strerror(errno);
        return false;
    }
    // Started last, since the thread polls both stopFd and master.
    reader = std::thread([this] { readLoop(); });
    return true;
}

void FakeKeyer::readLoop()
{
    pollfd p[2] = {{stopFd, POLLIN, 0}, {master, POLLIN, 0}};
    for (;;) {
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The stop is looked at before the line, so bytes still waiting when unplug signals may
        // stay unread.
        if (p[0].revents)
            return;
        uint8_t buf[256];
        const ssize_t got = read(master, buf, sizeof buf);
        if (got > 0)
            take(buf, static_cast<size_t>(got), Clock::now());
        else if (got < 0 && errno != EINTR && errno != EAGAIN)
            p[1].events = 0; // the slave side is closed for now (EIO): wait for the stop only
    }
}

void FakeKeyer::answerPotRequests(uint8_t potByte)
{
    std::lock_guard<std::mutex> g(lock);
    potAnswer = potByte;
}

// Runs on the reader thread. Bytes are sorted one at a time because a single read can span the end
// of the handshake: of 00 02 14 02, the first two complete the handshake and 14 02 go to after.
// Bytes from one read share one arrival time.
void FakeKeyer::take(const uint8_t *bytes, size_t n, Clock::time_point when)
{
    std::lock_guard<std::mutex> g(lock);
    for (size_t i = 0; i < n; ++i) {
        if (handshaking) {
            handshake.push_back(bytes[i]);
            answerHandshake();
        } else {
            after.push_back(bytes[i]);
            afterTimes.push_back(when);
            if (bytes[i] == POT_REQUEST && potAnswer >= 0) {
                const uint8_t reply = static_cast<uint8_t>(potAnswer);
                (void)!write(master, &reply, 1);
            }
        }
    }
    grew.notify_all();
}

// Answers the echo test (00 04 X) and then the open command (00 02); the
// handshake is over once the open command has come.
void FakeKeyer::answerHandshake()
{
    // The caller holds lock and calls this after each byte, so only the tail needs matching: 00 04
    // 55 is recognised when the 55 arrives, whatever came before it.
    const size_t n = handshake.size();
    if (!echoAnswered && n >= 3 && handshake[n - 3] == 0x00 && handshake[n - 2] == 0x04) {
        // Set even when the reply is SILENT, so repeated echo tests are recorded but not answered
        // until rearm.
        echoAnswered = true;
        if (echoReply != SILENT) {
            // ECHO_TEST_BYTE returns the byte received; another value is sent as it stands, so
            // 0x54 answers a test with 0x55 wrongly.
            const uint8_t reply = static_cast<uint8_t>(echoReply == ECHO_TEST_BYTE ? handshake[n - 1] : echoReply);
            (void)!write(master, &reply, 1);
        }
    } else if (echoAnswered && n >= 2 && handshake[n - 2] == 0x00 && handshake[n - 1] == 0x02) {
        handshaking = false;
        if (revision != SILENT) {
            const uint8_t reply = static_cast<uint8_t>(revision);
            (void)!write(master, &reply, 1);
        }
    }
}

// Only the handshake starts over: after, its times and the cursor are kept, so next continues
// where it stopped.
void FakeKeyer::rearm()
{
    std::lock_guard<std::mutex> g(lock);
    handshaking = true;
    echoAnswered = false;
    handshake.clear();
}

void FakeKeyer::send(const Bytes &bytes)
{
    if (master >= 0)
        (void)!write(master, bytes.data(), bytes.size());
}

Bytes FakeKeyer::handshakeBytes()
{
    std::lock_guard<std::mutex> g(lock);
    return handshake;
}

// Hands out each byte once, by moving cursor. On a timeout it returns what there is: with cursor
// 4, six bytes in after and n 5, it waits for nine, then returns two and leaves cursor at 6.
Bytes FakeKeyer::next(size_t n, int timeoutMs)
{
    std::unique_lock<std::mutex> g(lock);
    grew.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return after.size() >= cursor + n; });
    const size_t end = std::min(after.size(), cursor + n);
    Bytes out(after.begin() + static_cast<long>(cursor), after.begin() + static_cast<long>(end));
    cursor = end;
    return out;
}

Bytes FakeKeyer::line()
{
    std::lock_guard<std::mutex> g(lock);
    return after;
}

// Index i here is the arrival time of byte i of line().
std::vector<FakeKeyer::Clock::time_point> FakeKeyer::arrivals()
{
    std::lock_guard<std::mutex> g(lock);
    return afterTimes;
}

// Counts from the first byte after the handshake, regardless of what next has already handed out.
bool FakeKeyer::waitLine(size_t n, int timeoutMs)
{
    std::unique_lock<std::mutex> g(lock);
    return grew.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return after.size() >= n; });
}

bool FakeKeyer::waitHandshake(size_t n, int timeoutMs)
{
    std::unique_lock<std::mutex> g(lock);
    return grew.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return handshake.size() >= n; });
}

// The reader is joined before either descriptor is closed, so it cannot poll a closed or reused
// number. The joinable check and the -1 values make a second call, such as the destructor's, do
// nothing.
void FakeKeyer::unplug()
{
    if (reader.joinable()) {
        const uint64_t one = 1;
        (void)!write(stopFd, &one, sizeof one);
        reader.join();
    }
    if (stopFd >= 0)
        close(stopFd);
    stopFd = -1;
    if (master >= 0)
        close(master);
    master = -1;
}

// Calls each(taskDir) for every thread of the keyer module in this process.
template <class Each> static void forKeyerThreads(Each each)
{
    std::error_code ec;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        // A thread that ends between the listing and this read yields no name and is skipped.
        if (std::getline(comm, name) && name.rfind("zarn-", 0) == 0)
            each(task.path());
    }
}

int keyerThreadCount()
{
    int n = 0;
    forKeyerThreads([&](const std::filesystem::path &) { ++n; });
    return n;
}

bool keyerThreadsGone()
{
    return eventually([] { return keyerThreadCount() == 0; });
}

// Sums only threads alive now, so a difference between two calls means something only while the
// same threads run.
long keyerThreadSwitches()
{
    long sum = 0;
    forKeyerThreads([&](const std::filesystem::path &task) { sum += voluntarySwitches(task.string()); });
    return sum;
}
