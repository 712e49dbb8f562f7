// SPDX-License-Identifier: GPL-3.0-or-later
// A test in the service manager's part: a datagram socket of its own, whose
// address goes into a program's NOTIFY_SOCKET, and the notifications that
// come to it, each message cut into its "NAME=value" lines. A wait sleeps
// in poll() on the socket until a message comes.
//
// Threads: a ServiceManagerSocket belongs to one thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ServiceManagerSocket {
    int fd = -1;
    std::string address;              // as NOTIFY_SOCKET gives it: a path, or '@' and an abstract name
    std::vector<std::string> messages; // every message received so far, whole
    std::vector<std::string> lines;    // ...and their lines, in order

    ServiceManagerSocket() = default;
    ~ServiceManagerSocket();
    ServiceManagerSocket(const ServiceManagerSocket &) = delete;
    ServiceManagerSocket &operator=(const ServiceManagerSocket &) = delete;

    // Binds the socket to address (a path, or '@name'); false when it cannot.
    bool listenAt(const std::string &at);
    // "NOTIFY_SOCKET=<address>", for a program's environment.
    std::string environment() const { return "NOTIFY_SOCKET=" + address; }
    // Waits until a line received holds; false when none did within
    // timeoutMs. Lines received before count too.
    bool waitFor(const std::function<bool(const std::string &line)> &holds, int timeoutMs = 5000);
    // Waits for the line wanted, exactly.
    bool waitForLine(const std::string &wanted, int timeoutMs = 5000);
    // Reads the messages that are waiting, without waiting.
    void readWaiting();
    // Every line received so far, one a line, for a failure's message.
    std::string transcript() const;
};
