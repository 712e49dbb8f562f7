// SPDX-License-Identifier: GPL-3.0-or-later
// The message sender's runs without a keyer or a link: a run waits for flow
// without polling and ends when stopped; once the sender is closed (the
// program is ending) no run starts, whoever asks.
#include "station/config.h"
#include "station/msgsender.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {

// A message text in a configuration-sized buffer.
struct Message {
    char text[MSG_BUF_SIZE] = {};
    explicit Message(const char *t) { std::snprintf(text, sizeof text, "%s", t); }
};

// Where a run's bytes would go; with no flow none does.
void keyNothing(uint8_t) {}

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

} // namespace
