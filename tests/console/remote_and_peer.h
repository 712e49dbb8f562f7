// SPDX-License-Identifier: GPL-3.0-or-later
// A remote side (the server, on 127.0.0.1) and a raw peer connected to it as
// its control point: the fixture of the tests that speak the link's packets
// to a real station themselves.
#pragma once

#include "keyed_station.h"
#include "raw_peer.h"
#include "support/loopback.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class RemoteSideAndRawPeer : public ::testing::Test {
protected:
    KeyedStation rs;
    RawPeer peer;
    int port = freeLoopbackPort();
    size_t mark = 0; // the keyer line's length once the peer was connected

    // Starts and opens the remote side, its keyer started with simArgs. Its
    // open is on the keyer line before any peer connects: a connection's
    // settings load that came while the open's still waited would merge
    // with it, one load on the line.
    void openRemoteSide(const std::vector<std::string> &simArgs = {});
    // p connects, and greet (if any) speaks first; once the connection's
    // settings load is on the keyer line, the mark is set there.
    void connectPeer(RawPeer &p, const std::function<void(RawPeer &)> &greet = {});
    // What the keyer got since the mark, or since from.
    Bytes since() const { return since(mark); }
    Bytes since(size_t from) const;
};
