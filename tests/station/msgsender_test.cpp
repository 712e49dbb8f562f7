// SPDX-License-Identifier: GPL-3.0-or-later
// The message sender's runs without a keyer or a link: a run waits for flow
// without polling and ends when stopped; once the sender is closed (the
// program is ending) no run starts, whoever asks.
#include "link/linkstate.h"
#include "station/config.h"
#include "station/msgsender.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

// A message text in a configuration-sized buffer.
struct Message {
    char text[MSG_BUF_SIZE] = {};
    explicit Message(const char *t) { std::snprintf(text, sizeof text, "%s", t); }
};

// Where a run's bytes would go; with no flow none does.
std::string keyNothing(uint8_t) { return ""; }

class MessageSender : public ::testing::Test {
protected:
    void SetUp() override { openMessageSender(keyNothing); }
    void TearDown() override
    {
        stopMessageRun();
        joinMessageSenders();
    }
};

// With no keyer and no link, flow never allows a byte: the run waits. A stop
// must wake it, or the join below never returns.
TEST_F(MessageSender, StopEndsARunWaitingForFlow)
{
    const Message m("CQ");
    ASSERT_TRUE(startMessageRun(1, m.text));
    EXPECT_EQ(activeMsg.load(), 1);
    EXPECT_FALSE(startMessageRun(2, m.text)); // one run at a time
    stopMessageRun();
    EXPECT_EQ(activeMsg.load(), 0);
    joinMessageSenders();
    ASSERT_TRUE(startMessageRun(2, m.text)); // a new run starts at once
    EXPECT_EQ(activeMsg.load(), 2);
}

// The program's end: a keyer pushbutton arriving after the sender closed
// must not start a thread that would outlive the program.
TEST_F(MessageSender, ClosedSenderStartsNoRun)
{
    const Message m("CQ");
    ASSERT_TRUE(startMessageRun(3, m.text));
    closeMessageSender();
    EXPECT_EQ(activeMsg.load(), 0);
    EXPECT_FALSE(startMessageRun(1, m.text));
    EXPECT_EQ(activeMsg.load(), 0);
    joinMessageSenders();
    openMessageSender(keyNothing);
    EXPECT_TRUE(startMessageRun(1, m.text));
}

// The bytes a run keyed, and how many of them there were when a stop that
// came from another thread returned.
std::atomic<int> keyedCount{0};
std::atomic<bool> stopAsked{false};

// Keys by counting. The first byte holds its step open until another thread
// has asked for the stop, so the stop comes while the run is keying: the
// rest of the step, and the run, must not come after the stop returns.
std::string keyHoldingTheFirstStep(uint8_t)
{
    if (keyedCount++ != 0)
        return "";
    keyedCount.notify_all();
    stopAsked.wait(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the stop is waiting now
    return "";
}

// Flow lets every byte go (a link whose peer reports no flow stop); a stop
// from the main thread while the run is between its flow wait and the end
// of its step: once the stop has returned, nothing more of the run is keyed.
TEST(MessageSenderStop, NothingOfTheRunIsKeyedAfterTheStopReturns)
{
    link_setRemoteXoff(0);
    link_setConnected(1);
    keyedCount = 0;
    stopAsked = false;
    openMessageSender(keyHoldingTheFirstStep);
    const Message m("[P]CQ CQ CQ");
    ASSERT_TRUE(startMessageRun(1, m.text));
    keyedCount.wait(0);
    stopAsked = true;
    stopAsked.notify_all();
    stopMessageRun();
    const int atStop = keyedCount;
    joinMessageSenders();
    EXPECT_EQ(keyedCount.load(), atStop) << "bytes keyed after the stop returned";
    EXPECT_EQ(atStop, 2); // the whole step: 18 01
    link_setConnected(0);
}

} // namespace
