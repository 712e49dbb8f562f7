// Releasing the local transmitter.
#include "release.h"

#include "backlog.h"
#include "keyer/zarnmgr.h"

namespace {

// How long the release may take to reach the line: a pass of a few commands
// is about 50 ms at 1200 baud, and a keyer that held the flow must first
// report that its buffer is empty; one that takes longer has stopped
// listening.
constexpr int RELEASE_MS = 2000;

} // namespace

void releaseKeyer()
{
    // The clear drops what waits in the backlog and empties the ring when it
    // is asked for, and requests go out ahead of queued text: the two
    // buffered commands follow the clear and the end of pause and tune on
    // the line.
    if (backlog_clearAll() != ZARN_OK)
        return;
    zarn_pause(0);
    zarn_key(0);
    zarn_directkey(0);
    zarn_buf_ptt(0);
    zarn_buf_key(0);
}

void releaseTransmitter()
{
    releaseKeyer();
    zarn_waitSent(RELEASE_MS);
}
