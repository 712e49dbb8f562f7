// SPDX-License-Identifier: GPL-3.0-or-later
// zarnsim as a process, and its pseudo-terminal.
#include "simkeyer.h"
#include "support/handshake.h"
#include "support/zarnsim.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

// Runs zarnsim as a child process and plays the host on its pseudo-terminal. start launches it and
// opens the line, and openHost does the handshake that host commands need. Bytes then travel over
// the line, while control and state use the child's standard input and output. The read functions
// all rest on readUntil, where a timeout is no failure: the bytes that came are returned and the
// caller judges them.
Bytes bytesOf(const std::string &text) { return Bytes(text.begin(), text.end()); }

bool isPaddleByte(uint8_t b) { return (b & 0xDC) == 0xDC; }
// Paddle bytes have the top two bits set as well, so they must be ruled out: 0xDD passes the first
// mask, yet only 0xC4 and its like are status.
bool isStatusByte(uint8_t b) { return (b & 0xC0) == 0xC0 && !isPaddleByte(b); }
bool isPotByte(uint8_t b) { return (b & 0xC0) == 0x80; }
bool isEchoByte(uint8_t b) { return b < 0x80; }

Bytes onlyKind(const Bytes &bytes, bool (*kind)(uint8_t))
{
    Bytes out;
    for (uint8_t b : bytes)
        if (kind(b))
            out.push_back(b);
    return out;
}

// Every test ends zarnsim with SIGTERM and wants a clean exit: a crash, or a
// sanitizer's report at exit, fails the test that caused it.
SimKeyer::~SimKeyer()
{
    if (proc.pid > 0) {
        EXPECT_EQ(stop(), 0) << "zarnsim did not end cleanly";
    }
    child_stop(&proc);
}

bool SimKeyer::start(const std::vector<std::string> &args, const std::string &errPath)
{
    if (!zarnsim_start(&proc, args, errPath, &path) || path.rfind("/dev/", 0) != 0) {
        ADD_FAILURE() << "zarnsim printed no terminal path: " << path;
        return false;
    }
    return openLine();
}

bool SimKeyer::openLine(const std::string &name)
{
    closeLine();
    // O_NOCTTY keeps the line from becoming the test's controlling terminal, and O_NONBLOCK keeps
    // a read from blocking past its deadline.
    line = open((name.empty() ? path : name).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios t{};
    if (line < 0 || tcgetattr(line, &t) != 0) {
        ADD_FAILURE() << "cannot open " << (name.empty() ? path : name);
        return false;
    }
    // Without raw mode the terminal would act on data bytes, for instance taking 0x13 as a stop
    // character.
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&t, B1200);
    cfsetospeed(&t, B1200);
    tcsetattr(line, TCSANOW, &t);
    return true;
}

void SimKeyer::closeLine()
{
    if (line >= 0)
        close(line);
    // Marks the line closed, so a second call cannot close a descriptor number that has been
    // reused.
    line = -1;
}

int SimKeyer::stop()
{
    closeLine();
    if (proc.pid > 0)
        kill(proc.pid, SIGTERM);
    return child_wait(&proc, 5000);
}

void SimKeyer::send(const Bytes &bytes)
{
    // A short write counts as a failure and leaves sent unchanged; the assertion leaves only this
    // function, not the test.
    ASSERT_EQ(write(line, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    sent += bytes.size();
}

Bytes SimKeyer::readUntil(const std::function<bool(const Bytes &)> &done, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Bytes got;
    // done is asked before the first read, so a condition that already holds takes nothing from
    // the line.
    while (!done(got)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{line, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        uint8_t b;
        // One byte at a time, so that nothing past the match is consumed: with C4 and P waiting,
        // read(1) returns C4 and leaves P for the next call.
        if (::read(line, &b, 1) == 1)
            got.push_back(b);
    }
    return got;
}

Bytes SimKeyer::read(size_t count, int timeoutMs)
{
    return readUntil([count](const Bytes &b) { return b.size() >= count; }, timeoutMs);
}

Bytes SimKeyer::readThrough(uint8_t last, int timeoutMs)
{
    return readUntil([last](const Bytes &b) { return !b.empty() && b.back() == last; }, timeoutMs);
}

Bytes SimKeyer::readUntilIdle(int timeoutMs) { return readThrough(0xC0, timeoutMs); }

Bytes SimKeyer::collect(int ms)
{
    // The condition never holds, so this takes the full ms even when the line stays silent.
    return readUntil([](const Bytes &) { return false; }, ms);
}

bool SimKeyer::openHost()
{
    for (int i = 0; i < 3; ++i)
        send({WAKE_BYTE});
    send(ECHO_TEST);
    // The echo is taken before the open command goes out, so the two one-byte answers cannot be
    // confused.
    Bytes echo = read(1, 1000);
    send(OPEN_COMMAND);
    Bytes revision = read(1, 1000);
    EXPECT_EQ(hexText(echo), "55");
    EXPECT_EQ(revision.size(), 1u);
    return echo == Bytes{0x55} && revision.size() == 1;
}

bool SimKeyer::openHostWith(uint8_t modereg, uint8_t wpm)
{
    if (!openHost())
        return false;
    send({0x0E, modereg, 0x02, wpm});
    return true;
}

void SimKeyer::control(const std::string &text) { child_write(&proc, text + "\n"); }

std::string SimKeyer::state()
{
    control("status");
    std::string reply;
    // Other output lines ahead of the state line are read and dropped.
    while (child_readLine(&proc, &reply, 5000))
        if (reply.rfind("state ", 0) == 0)
            return reply;
    ADD_FAILURE() << "no answer to status";
    return "";
}

std::string SimKeyer::stateValue(const std::string &name)
{
    // The added space ends the last value too, and the space before name keeps "wpm" from matching
    // inside "minwpm". In "state open=0 buffer=2 ", buffer is found at 12, its value starts at 12
    // + 6 + 2 = 20, and the result is "2".
    const std::string s = state() + " ";
    const size_t at = s.find(" " + name + "=");
    if (at == std::string::npos)
        return "";
    const size_t from = at + name.size() + 2;
    return s.substr(from, s.find(' ', from) - from);
}
