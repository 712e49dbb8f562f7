// SPDX-License-Identifier: GPL-3.0-or-later
// Releasing the local transmitter: the text waiting for the keyer, and what
// the keyer holds.
#include "release.h"

#include "backlog.h"
#include "ports.h"

namespace {

// How long the release may take to reach the line: a pass of a few commands
// is about 50 ms at 1200 baud; a line that takes longer has stopped
// listening.
constexpr int RELEASE_MS = 2000;

} // namespace

int releaseKeyer()
{
    backlog_drop();
    return ports().keyer->release();
}

void releaseTransmitter()
{
    if (releaseKeyer() == ZARN_OK)
        ports().keyer->waitSent(RELEASE_MS);
}
