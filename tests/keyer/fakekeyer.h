// SPDX-License-Identifier: GPL-3.0-or-later
// A keyer on a pseudo-terminal that the test makes itself: the keyer module
// opens the pseudo-terminal's slave exactly as it would open a real device,
// through the link $XDG_CONFIG_HOME/vantrel/comN.
//
// The fake answers the open handshake (the echo test and the open command)
// as told, records every byte the module writes, with its arrival time, and
// sends whatever the test asks it to. Its reader thread takes the record's
// lock only to append, never across a read.
#pragma once

#include "support/bytes.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>


class FakeKeyer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int ECHO_TEST_BYTE = -1; // echoReply: send the test byte back
    static constexpr int SILENT = -2;         // echoReply or revision: no answer

    // echoReply: the answer to the echo test; revision: the answer to the
    // open command.
    explicit FakeKeyer(int echoReply = ECHO_TEST_BYTE, int revision = 23);
    ~FakeKeyer();
    FakeKeyer(const FakeKeyer &) = delete;
    FakeKeyer &operator=(const FakeKeyer &) = delete;

    // Makes the pseudo-terminal and starts the reader; false with a reason.
    bool start(std::string *why);
    const std::string &slavePath() const { return slave; }
    // The fake's own descriptor of the slave side, opened before the module's
    // (so its exclusive open does not stop it): for tcflow() and the like.
    int slaveFd() const { return slaveSide; }

    // Answers a new handshake (a keyer opened again after a close); what it
    // recorded so far stays.
    void rearm();
    // Sends bytes to the module, as the keyer would.
    void send(const Bytes &bytes);
    // What the module wrote during the handshake (up to and including the
    // open command).
    Bytes handshakeBytes();
    // The next n bytes the module wrote after the handshake; fewer when they
    // did not come within timeoutMs. Each byte is handed out once.
    Bytes next(size_t n, int timeoutMs = 5000);
    // Every byte written after the handshake so far, and when each arrived.
    Bytes line();
    std::vector<Clock::time_point> arrivals();
    // Waits until the module has written n bytes after the handshake, or n
    // bytes during it.
    bool waitLine(size_t n, int timeoutMs);
    bool waitHandshake(size_t n, int timeoutMs);

    // The keyer goes away: the reader stops and the master side closes, so
    // the module's line hangs up.
    void unplug();
    // From now on each 07 written after the handshake (the pot request) is
    // answered with potByte, as a keyer answers it; for a test that holds a
    // keyer silent and busy for long, which the station asks whether it is
    // still there. Off at first: an 07 inside a settings record would be
    // answered too.
    void answerPotRequests(uint8_t potByte);

private:
    void readLoop();
    void take(const uint8_t *bytes, size_t n, Clock::time_point when);
    void answerHandshake();

    int echoReply;
    int revision;
    int master = -1;
    int slaveSide = -1;
    int stopFd = -1;
    std::string slave;
    std::thread reader;

    std::mutex lock;             // guards everything below
    std::condition_variable grew; // a byte was recorded
    bool handshaking = true;
    bool echoAnswered = false;
    Bytes handshake;
    Bytes after;
    std::vector<Clock::time_point> afterTimes;
    size_t cursor = 0; // bytes of `after` handed out by next()
    int potAnswer = -1; // the answer to a pot request; -1: none
};

// Threads of the keyer module in this process (named zarn-rx and zarn-tx).
int keyerThreadCount();
// Whether every thread of the keyer module has gone. A thread can still be
// listed for a moment after its join returned (the kernel wakes the joiner
// before it takes the thread off the list), so this waits up to 5 s for the
// list to empty: a thread left running stays and fails it.
bool keyerThreadsGone();
// Voluntary context switches of those threads so far.
long keyerThreadSwitches();
