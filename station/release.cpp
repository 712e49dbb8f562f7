// SPDX-License-Identifier: GPL-3.0-or-later
// Releasing the local transmitter at the program's end.
#include "release.h"

#include "keyer/zarnmgr.h"

namespace {

// How long each step may take to reach the line: a pass of a few commands is
// about 50 ms at 1200 baud, and a keyer that held the flow must first report
// that its buffer is empty; one that takes longer has stopped listening.
constexpr int RELEASE_STEP_MS = 2000;

} // namespace

void releaseTransmitter()
{
    // The clear goes first and empties the ring, so the PTT command is only
    // queued after it has gone out.
    if (zarn_clearbuf() != ZARN_OK)
        return;
    zarn_pause(0);
    zarn_key(0);
    zarn_directkey(0);
    if (!zarn_waitSent(RELEASE_STEP_MS))
        return;
    zarn_buf_ptt(0);
    zarn_waitSent(RELEASE_STEP_MS);
}
