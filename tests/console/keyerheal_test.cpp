// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer comes back by itself: zarnsim ended and started again at the
// same link, stopped and let go on, or absent when an unattended station
// starts. No operator touches the station meanwhile; nothing typed or sent
// before or during the loss is keyed afterwards.
#include "keyed_station.h"
#include "raw_peer.h"
#include "support/handshake.h"
#include "support/loopback.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

namespace {

const std::string ONLINE = "text 1001 4078 Local Zarn2 V23 OnLine";
const std::string CLOSED = "text 1001 4078 Local Zarn Closed";

// A run of bytes in what the keyer received.
bool holds(const Bytes &bytes, const std::string &run)
{
    return std::search(bytes.begin(), bytes.end(), run.begin(), run.end()) != bytes.end();
}

class KeyerBack : public ::testing::Test {
protected:
    KeyedStation ks;

    void SetUp() override
    {
        ks.configure([](StationConfig &c) {
            c.zarnState.modereg = 0x04; // serial echo
            std::strcpy(c.msg3Buf, "PARIS PARIS PARIS PARIS PARIS PARIS PARIS PARIS");
        });
        ASSERT_TRUE(ks.start({"--wpm", "15"}));
        ASSERT_TRUE(ks.open());
        ASSERT_TRUE(ks.waitReceived(ZARN2_MODES));
    }

    // A message is under way and text waits for the keyer.
    void keyingAMessage()
    {
        ks.st.send("click 4005");
        ASSERT_TRUE(ks.waitReceived({'P', 'A'}));
    }

    // The operator types while the keyer is away: refused, with a line
    // that says why.
    void typeWhileAway()
    {
        ks.st.send("key 4003 x");
        EXPECT_TRUE(ks.st.expect("append 1001 4003 \\r\\nNot keyed: the keyer is away, and nothing is kept for it"));
    }

    // The keyer is back without a click: loaded, and nothing of before is
    // keyed; typing keys again.
    void backAndKeysOnlyWhatComesAfter()
    {
        ASSERT_TRUE(ks.st.expect("append 1001 4003 \\r\\nKeyer back: " + ks.portLink() + ", revision 23", 15000));
        ASSERT_TRUE(ks.st.expect(ONLINE));
        EXPECT_EQ(ks.st.dump()[4011], "button 1 0 Close");
        const size_t mark = ks.received().size();
        ks.st.send("key 4003 z");
        ASSERT_TRUE(ks.waitReceived({'Z'}, mark));
        const Bytes after = ks.receivedThroughFence(mark);
        EXPECT_FALSE(holds(after, "RIS")) << hexText(after);
        EXPECT_EQ(std::count(after.begin(), after.end(), 'X'), 0) << hexText(after);
    }
};

// Unplugged and plugged in again: the keyer's line ends, the station waits
// for the port, and attaches the new keyer there.
TEST_F(KeyerBack, AKeyerUnpluggedAndPluggedInAgainIsTakenBack)
{
    keyingAMessage();
    child_stop(&ks.sim);
    ASSERT_TRUE(ks.st.expect(CLOSED));
    ASSERT_TRUE(ks.st.expect("append 1001 4003 \\r\\nWaiting for the keyer at " + ks.portLink()));
    typeWhileAway();
    ks.st.send("click 4006"); // a message, refused as well
    ASSERT_TRUE(ks.startKeyer({"--wpm", "15"}));
    backAndKeysOnlyWhatComesAfter();
    // The new keyer got the whole bring-up: the handshake and the release.
    EXPECT_TRUE(ks.waitReceived({0x13, 0x13, 0x13, 0x00, 0x04, 0x55, 0x00, 0x02, 0x0A})) << hexText(ks.received());
    EXPECT_EQ(ks.st.finish(), 0);
}

// A keyer that stops answering while text waits (its program stopped, as a
// hung keyer) is let go; its port is tried again, with pauses, until it
// answers.
TEST_F(KeyerBack, AKeyerThatStopsAnsweringIsLetGoAndTakenBackWhenItAnswers)
{
    keyingAMessage();
    ASSERT_EQ(kill(ks.sim.pid, SIGSTOP), 0);
    ASSERT_TRUE(ks.st.expect(CLOSED, 15000));
    ASSERT_TRUE(ks.st.expect("append 1001 4003 \\r\\nLocal Zarn lost: " + ks.portLink() +
                             ": the keyer stopped answering"));
    typeWhileAway();
    ASSERT_TRUE(ks.st.expect("append 1001 4003 \\r\\nthe keyer does not answer at " + ks.portLink() +
                                 "; trying again in 1 s",
                             10000));
    ASSERT_EQ(kill(ks.sim.pid, SIGCONT), 0);
    backAndKeysOnlyWhatComesAfter();
    EXPECT_EQ(ks.st.finish(), 0);
}

// Close while the station waits for its keyer ends the wait: a keyer that
// comes afterwards is left alone until the next Open.
TEST_F(KeyerBack, CloseEndsTheWait)
{
    child_stop(&ks.sim);
    ASSERT_TRUE(ks.st.expect("append 1001 4003 \\r\\nWaiting for the keyer at " + ks.portLink()));
    ks.st.send("click 4011");
    ASSERT_TRUE(ks.st.expect("text 1001 4011 Open"));
    ASSERT_TRUE(ks.startKeyer());
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // a waiting station would attach at once
    EXPECT_TRUE(ks.received().empty()) << hexText(ks.received());
    EXPECT_TRUE(ks.open());
    EXPECT_EQ(ks.st.finish(), 0);
}

// A remote side's keyer that goes and comes back while linked: the control
// point hears that it went and refuses its operator's text with a line; the
// keyer comes back with the control point's settings of this connection,
// and the control point hears its version and keys it again.
TEST(LinkedKeyerBack, TheRemoteKeyerComesBackWithTheControlPointsSettings)
{
    KeyedStation cp, rs;
    const int port = freeLoopbackPort();
    configurePair(cp, rs, port);
    ASSERT_TRUE(rs.start());
    ASSERT_TRUE(cp.start());
    ASSERT_NO_FATAL_FAILURE(openLinked(rs, cp));
    const Bytes remoteLoad = remoteLoadOfThePair();
    ASSERT_TRUE(rs.waitReceived(remoteLoad));
    ASSERT_TRUE(cp.st.expect("text 1001 4079 Remote Zarn Ver:23"));

    child_stop(&rs.sim);
    ASSERT_TRUE(cp.st.expect("text 1001 4079 Remote Zarn Closed"));
    cp.st.send("key 4003 x");
    EXPECT_TRUE(cp.st.expect("append 1001 4003 \\r\\nNot keyed: the remote side's keyer is away, and nothing is kept for it"));
    ASSERT_TRUE(rs.startKeyer());
    ASSERT_TRUE(cp.st.expect("text 1001 4079 Remote Zarn Ver:23", 10000));
    EXPECT_TRUE(rs.waitReceived(remoteLoad)) << hexText(rs.received());
    cp.st.send("key 4003 z");
    ASSERT_TRUE(rs.waitReceived({'Z'}));
    const Bytes keyed = rs.received();
    EXPECT_EQ(std::count(keyed.begin(), keyed.end(), 'X'), 0) << hexText(keyed);
    EXPECT_EQ(cp.st.finish(), 0);
    EXPECT_EQ(rs.st.finish(), 0);
}

} // namespace
