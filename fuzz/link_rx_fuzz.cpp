// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary byte streams from "the peer" to a station: the stream is
// cut into packets (in pieces whose size the input's first byte chooses) and
// each packet goes to the dispatcher, which drives a real keyer open on a
// fake keyer's pseudo-terminal. With bit 7 of the first byte set, each piece
// first travels the secure link: sent as a record through a client session
// and read back through the server's, as a secure station reads its peer.
// Whatever the bytes, nothing may crash or hang, the secure link must pass
// them unchanged, and the keyer's send ring must stay within its 64 bytes
// with its flow flag 0 or 1.
#include "fakekeyer.h"
#include "securepair.h"
#include "support/configfolder.h"
#include "keyer/zarnint.h"
#include "keyer/zarnmgr.h"
#include "link/packetstream.h"
#include "station/dispatcher.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <poll.h>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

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
        std::atexit(zarn_closeComm);
        return zarn_openComm(1) == ZARN_OK && zarn_open(&revision) == ZARN_OK;
    }();
    check(opened);
}

// The secure link's two ends, set up once for the whole run.
SecurePair &securePair()
{
    static SecurePair pair;
    static bool open = [] {
        std::string why;
        return securepair_open(&pair, &why);
    }();
    check(open);
    return pair;
}

// Sends piece through the secure link and feeds what the server's end
// reads to the stream: the same bytes, or the run aborts.
void feedSecurely(PacketStream *stream, const uint8_t *piece, size_t n)
{
    SecurePair &pair = securePair();
    check(secure_send(pair.client, piece, n) == static_cast<ssize_t>(n));
    uint8_t buf[64];
    size_t got = 0;
    while (got < n) {
        const ssize_t r = secure_recv(pair.server, buf, sizeof buf);
        if (r == -1) {
            pollfd p{pair.serverFd, POLLIN, 0};
            check(poll(&p, 1, 5000) == 1);
            continue;
        }
        check(r > 0 && static_cast<size_t>(r) <= n - got && std::equal(buf, buf + r, piece + got));
        stream_feed(stream, buf, static_cast<size_t>(r), [](const LinkPacket &pkt) { processIPpacket(&pkt); });
        got += static_cast<size_t>(r);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    openKeyerOnce();
    if (size == 0)
        return 0;
    const bool secure = data[0] & 0x80;
    const size_t piece = (data[0] & 0x7F) % 41 + 1; // 1 to 41 bytes a read
    PacketStream stream;
    for (size_t at = 1; at < size; at += piece) {
        const size_t n = std::min(piece, size - at);
        if (secure)
            feedSecurely(&stream, data + at, n);
        else
            stream_feed(&stream, data + at, n, [](const LinkPacket &pkt) { processIPpacket(&pkt); });
    }
    const int queued = zarn_queued();
    const int xoff = zarn_xoff();
    check(queued >= 0 && queued <= 64 && (xoff == 0 || xoff == 1));
    return 0;
}
