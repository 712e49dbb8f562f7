// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary message text to the token parser: every step emits at
// most two bytes, and every byte is the character itself, a buffered command
// code, a PTT state, or a token argument (at most 165). Error boxes go
// nowhere here (no dialog backend), so a fuzz run never blocks on one.
#include "station/msgsender.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

static bool isCommandCode(uint8_t b) { return b >= 0x18 && b <= 0x1E; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        uint8_t ch1 = data[i], ch2 = 0xEE, cnt = 0xEE;
        processMsg(ch1, &ch1, &ch2, &cnt);
        if (cnt > 2)
            std::abort();
        if (cnt == 2 && (ch1 != 0x18 || ch2 > 1))
            std::abort();
        if (cnt == 1 && ch1 != data[i] && !isCommandCode(ch1) && ch1 > 165)
            std::abort();
    }
    return 0;
}
