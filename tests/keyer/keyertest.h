// SPDX-License-Identifier: GPL-3.0-or-later
// The fixture of the keyer tests: a fake keyer on a pseudo-terminal behind
// port 3 of a fresh configuration folder, and helpers to open the real
// module on it and to read what it wrote.
#pragma once

#include "fakekeyer.h"
#include "keyerevents.h"

#include "keyer/zarnint.h"
#include "keyer/zarnmgr.h"
#include "support/configfolder.h"
#include "support/eventually.h"

#include <gtest/gtest.h>
#include <memory>

inline constexpr int TEST_PORT = 3;

// The settings the tests load.
inline constexpr ZarnSettings BASE_SETTINGS = {0x04, 20, 5, 50, 10, 20, 10, 25, 0, 0, 0, 50, 50, 0x05, 255};

class KeyerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        events_clear();
        useFake(FakeKeyer::ECHO_TEST_BYTE, 23);
    }

    void TearDown() override
    {
        zarn_closeComm();
        events_setHook({});
    }

    // Puts a new fake with these answers behind the port.
    void useFake(int echoReply, int revisionReply)
    {
        fake.reset(); // the old one goes first: its reader must end
        fake = std::make_unique<FakeKeyer>(echoReply, revisionReply);
        std::string why;
        ASSERT_TRUE(fake->start(&why)) << why;
        ASSERT_FALSE(home.linkPort(TEST_PORT, fake->slavePath()).empty());
    }

    // Opens the port and runs the handshake: zarn_open's result.
    int openKeyer()
    {
        const int opened = zarn_openComm(TEST_PORT);
        EXPECT_EQ(opened, ZARN_OK) << zarn_openError();
        return opened == ZARN_OK ? zarn_open(&revision) : opened;
    }

    // Opens the keyer and brings it to a known state, whatever earlier tests
    // in this process left behind: tune, pause and the software paddle off,
    // BASE_SETTINGS loaded, the echo ring read empty. Consumes their bytes.
    void openKnown()
    {
        ASSERT_EQ(openKeyer(), ZARN_OK);
        zarn_key(0);
        zarn_pause(0);
        zarn_directkey(0);
        skipToFence();
        zarn_send_defaults(&BASE_SETTINGS);
        ASSERT_EQ(fake->next(18).size(), 18u);
        while (zarn_getecho() > 0) {
        }
    }

    // Asks for the keyer's low baud setting, the last request of a pass: its
    // bytes 00 11 come after those of every request made before it.
    static void fence() { zarn_set_lo_baud(); }

    // Reads the line up to and including the next fence.
    void skipToFence()
    {
        fence();
        uint8_t prev = 0xFF;
        for (Bytes b = fake->next(1); !b.empty(); b = fake->next(1)) {
            if (prev == 0x00 && b[0] == 0x11)
                return;
            prev = b[0];
        }
        ADD_FAILURE() << "no fence on the line";
    }

    // Expects exactly these bytes next on the line, then the fence.
    void expectThenFence(Bytes expected)
    {
        fence();
        expected.push_back(0x00);
        expected.push_back(0x11);
        EXPECT_EQ(fake->next(expected.size()), expected);
    }

    // Expects exactly these bytes next on the line.
    void expectLine(const Bytes &expected) { EXPECT_EQ(fake->next(expected.size()), expected); }

    // Waits until a status byte has been sorted: the status event of value s.
    void sendStatus(uint8_t byte)
    {
        const size_t before = events_all().size();
        fake->send({byte});
        ASSERT_TRUE(events_wait(before + 1));
        ASSERT_EQ(events_all().back(), (KeyerEvent{ZARN_EV_STATUS, byte & 0x3F}));
    }

    ConfigHome home;
    std::unique_ptr<FakeKeyer> fake;
    uint8_t revision = 0;
};
