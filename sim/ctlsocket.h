// SPDX-License-Identifier: GPL-3.0-or-later
// The control socket (--control PATH): a Unix-domain stream socket on which
// any number of clients send control lines, for when zarnsim's standard
// input is not free. Replies go back to the client that asked.
//
// Module state: the listening socket and its clients. One caller, the main loop.
#pragma once

#include <functional>
#include <poll.h>
#include <string>
#include <vector>

// Handles one control line; replyFd is where its answer goes.
using CtlLineHandler = std::function<void(const std::string &line, int replyFd)>;

// Listens at path, replacing a socket left there; false (with *error) on failure.
bool ctlsock_open(const std::string &path, std::string *error);
// Closes every client and the listener and removes the path.
void ctlsock_close();
// Appends the descriptors to watch for reading.
void ctlsock_addPollFds(std::vector<pollfd> *fds);
// Serves the descriptors of ready (those ctlsock_addPollFds appended, with
// their revents): accepts clients, reads lines and passes each to onLine.
void ctlsock_service(const pollfd *ready, size_t count, const CtlLineHandler &onLine);
