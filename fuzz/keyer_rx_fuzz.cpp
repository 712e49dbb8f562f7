// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary byte streams from "the keyer" to the receive path's byte
// sorter: every byte must give exactly one event, with its parameter in the
// range of its kind, and nothing may crash or hang.
#include "keyer/zarnint.h"
#include "keyer/zarnmgr.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

static size_t eventsSeen; // events of the current input

static void checkEvent(int lCmd, int lParam)
{
    ++eventsSeen;
    int highest;
    switch (lCmd) {
    case ZARN_EV_STATUS:
        highest = 63;
        break;
    case ZARN_EV_SPEEDPOT:
        highest = 255;
        break;
    case ZARN_EV_ECHO:
        highest = 127;
        break;
    case ZARN_EV_PADDLE:
        highest = 3;
        break;
    default:
        std::abort(); // no other event exists
    }
    if (lParam < 0 || lParam > highest)
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zarn_setEventHandler(checkEvent);
    eventsSeen = 0;
    for (size_t i = 0; i < size; ++i)
        zarn_rxByte(data[i]);
    if (eventsSeen != size)
        std::abort();
    // With no keyer open the queries refuse, whatever the bytes did.
    if (zarn_getecho() != ZARN_ERR_NOTOPEN || zarn_getstatus() != ZARN_ERR_NOTOPEN)
        std::abort();
    return 0;
}
