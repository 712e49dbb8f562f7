// SPDX-License-Identifier: GPL-3.0-or-later
// What this station keyed of its own.
#include "keyedtext.h"

#include "keyer/zarnunit.h"

#include <deque>
#include <mutex>

namespace {

// More units than the backlog, the send ring and a keyer's buffer hold
// together: anything older has been keyed and is out of a backspace's reach.
constexpr size_t KEPT_UNITS = 8192;

std::mutex keyedLock;
std::deque<ZarnUnit> keyed; // whole units, newest last; keyedLock
ZarnUnitReader reader;      // the unit being put together; keyedLock

} // namespace

std::string keyed_add(uint8_t b)
{
    std::lock_guard<std::mutex> g(keyedLock);
    ZarnUnit u;
    if (zarnunit_feed(&reader, b, &u) != ZARN_UNIT_WHOLE)
        return "";
    if (keyed.size() == KEPT_UNITS)
        keyed.pop_front();
    keyed.push_back(u);
    return zarnunit_shownText(u);
}

int keyed_takeBack()
{
    std::lock_guard<std::mutex> g(keyedLock);
    if (zarnunit_pending(reader) || keyed.empty() || zarnunit_turnsOutputOff(keyed.back()))
        return 0;
    const int shown = zarnunit_shownLength(keyed.back());
    keyed.pop_back();
    return shown;
}

void keyed_forget()
{
    std::lock_guard<std::mutex> g(keyedLock);
    keyed.clear();
    zarnunit_reset(&reader);
}
