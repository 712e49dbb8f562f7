// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting a bounded time for a state that nothing announces.
#pragma once

#include <chrono>
#include <thread>

// Waits until cond() holds, looking again every millisecond; false when it
// still does not after timeoutMs. For states a test cannot be told about,
// such as another thread having taken a byte or another process having
// written a file or ended.
template <class Cond> bool eventually(Cond cond, int timeoutMs = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
