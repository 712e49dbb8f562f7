// Releasing the local transmitter at the program's end.
#include "release.h"

#include "keyer/zarnmgr.h"

namespace {

// How long the release may take to reach the line: a pass of a few commands
// is about 50 ms at 1200 baud; a line that takes longer has stopped
// listening.
constexpr int RELEASE_MS = 2000;

} // namespace

void releaseTransmitter()
{
    if (zarn_release() == ZARN_OK)
        zarn_waitSent(RELEASE_MS);
}
