// SPDX-License-Identifier: GPL-3.0-or-later
// A remote side and a raw peer connected to it.
#include "remote_and_peer.h"

#include "support/handshake.h"

#include <algorithm>

void RemoteSideAndRawPeer::openRemoteSide(const std::vector<std::string> &simArgs)
{
    rs.configure([&](StationConfig &c) { linkTo(c, NETCFG_SERVER, ROLE_REMOTESIDE, port); });
    ASSERT_TRUE(rs.start(simArgs));
    ASSERT_TRUE(rs.open());
    ASSERT_TRUE(rs.st.expect(SERVER_LISTENING));
    ASSERT_TRUE(rs.waitReceived(ZARN2_MODES));
}

void RemoteSideAndRawPeer::connectPeer(RawPeer &p, const std::function<void(RawPeer &)> &greet)
{
    // Counted before connecting, so a load that came earlier cannot satisfy the wait below.
    const size_t loads = rs.loads();
    ASSERT_TRUE(p.connectTo(port));
    ASSERT_TRUE(rs.st.expect("text 1001 4076 Connected to Client."));
    if (greet) {
        // A failed ASSERT inside greet returns only from greet; the macro ends this function too.
        ASSERT_NO_FATAL_FAILURE(greet(p));
    }
    ASSERT_TRUE(rs.waitLoads(loads + 1)); // its own settings, again on the connection
    // Taken last, so the greeting's and the settings' bytes lie before mark.
    mark = rs.received().size();
}

Bytes RemoteSideAndRawPeer::since(size_t from) const
{
    const Bytes all = rs.received();
    // Clamped: a from of 12 with 10 bytes received gives an empty result, not an invalid range.
    return Bytes(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
}
