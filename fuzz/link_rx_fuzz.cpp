// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary byte streams from "the peer" to a station: the stream is
// cut into packets (in pieces whose size the input's first byte chooses) and
// each packet goes to the dispatcher, which drives a real keyer open on a
// fake keyer's pseudo-terminal. Whatever the bytes, nothing may crash or
// hang, and the keyer's send ring must stay within its 64 bytes with its
// flow flag 0 or 1.
#include "fakekeyer.h"
#include "support/configfolder.h"
#include "keyer/zarnint.h"
#include "keyer/zarnmgr.h"
#include "link/packetstream.h"
#include "station/dispatcher.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The keyer that the packets drive, opened once for the whole run.
void openKeyerOnce()
{
    static ConfigHome home;
    static FakeKeyer fake;
    static bool opened = [] {
        std::string why;
        if (!fake.start(&why) || home.linkPort(1, fake.slavePath()).empty())
            return false;
        uint8_t revision = 0;
        // The keyer's threads end before the process does.
        std::atexit(zarn_exit);
        return zarn_openComm(1) == ZARN_OK && zarn_open(&revision) == ZARN_OK;
    }();
    if (!opened)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    openKeyerOnce();
    if (size == 0)
        return 0;
    const size_t piece = data[0] % 41 + 1; // 1 to 41 bytes a read
    PacketStream stream;
    for (size_t at = 1; at < size; at += piece)
        stream_feed(&stream, data + at, std::min(piece, size - at), [](const LinkPacket &pkt) { processIPpacket(&pkt); });
    const int queued = zarn_queued();
    const int xoff = zarn_xoff();
    if (queued < 0 || queued > 64 || (xoff != 0 && xoff != 1))
        std::abort();
    return 0;
}
