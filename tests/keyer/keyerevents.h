// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer events a test program receives: the handler it installs at its
// start records every event, and the test waits for them and reads them back.
#pragma once

#include <functional>
#include <ostream>
#include <vector>

struct KeyerEvent {
    int code;
    int param;
    bool operator==(const KeyerEvent &) const = default;
};
std::ostream &operator<<(std::ostream &os, const KeyerEvent &e);

// Forgets the events recorded so far.
void events_clear();
// Waits until n events are recorded (false after timeoutMs) and returns them.
bool events_wait(size_t n, int timeoutMs = 5000);
std::vector<KeyerEvent> events_all();
// Runs hook on the receive thread for every event, after it is recorded;
// an empty function removes it.
void events_setHook(std::function<void(const KeyerEvent &)> hook);
