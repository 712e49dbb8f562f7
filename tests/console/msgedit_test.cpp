// SPDX-License-Identifier: GPL-3.0-or-later
// The message editor in a real vantrel-headless station: the stored text and
// its title, tokens inserted at the caret, Restore, Save with its limit,
// Cancel and Enter, and the bytes a saved message then puts on the keyer line.
#include "keyed_station.h"
#include "keyer/zarnmgr.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

namespace {

constexpr int EDITOR_LAST = 4050; // the editor's last control

// A station without a keyer whose message 3 is text.
void startWithMessage3(KeyedStation &ks, const char *text)
{
    ks.configure([&](StationConfig &c) { std::strcpy(c.msg3Buf, text); });
    ASSERT_TRUE(ks.st.start());
}

void openEditorOn(KeyedStation &ks, int button)
{
    ks.st.send("rclick " + std::to_string(button));
    ASSERT_TRUE(ks.st.expect("open 1003"));
}

// The message box's text as the editor shows it.
std::string boxText(KeyedStation &ks) { return ks.st.dump(EDITOR_LAST)[4027].substr(std::strlen("edit 1 0 ")); }

std::string stored3(const KeyedStation &ks) { return ks.storedConfig().msg3Buf; }

struct InsertCase {
    const char *name;
    std::string stored;             // message 3 before
    std::vector<std::string> input; // what the operator does in the editor
    std::string shown;              // the message box afterwards (escaped)
};

const std::string fullMessage(255, 'E'); // the longest text a message holds

const InsertCase insertCases[] = {
    {"StoredTextWithTheCaretBehindIt", "CQ TEST", {"click 4033"}, "CQ TEST[P]"},
    {"TokenAtTheCaretThenTyping", "", {"set 4027 CQ ", "set 4037 25", "click 4036", "key 4027 TEST"}, "CQ [S25]TEST"},
    {"ThreeInARow", "AB", {"click 4033", "click 4031", "click 4032"}, "AB[P][M][N]"},
    {"CancelWpm", "", {"click 4030"}, "[X]"},
    {"EmptyArgumentIsZero", "", {"click 4034"}, "[W00]"},
    {"OneDigitGetsALeadingZero", "", {"set 4037 7", "click 4035"}, "[K07]"},
    {"ThreeDigitsStay", "", {"set 4037 150", "click 4035"}, "[K150]"},
    {"LettersReadAsZero", "", {"set 4037 x1", "click 4036"}, "[S00]"},
    {"LargestNumber", "", {"set 4037 4294967295", "click 4036"}, "[S4294967295]"},
    {"NumberTooLargeReadsAsZero", "", {"set 4037 4294967296", "click 4034"}, "[W00]"},
    {"RestoreBringsBackTheStoredText", "CQ", {"key 4027 xyz", "click 4033", "click 4028"}, "CQ"},
    {"RestoreOfAFullMessage", fullMessage, {"key 4027 more", "click 4028"}, fullMessage},
};

class EditorInsert : public ::testing::TestWithParam<InsertCase> {};

TEST_P(EditorInsert, ShowsTheExpectedText)
{
    const InsertCase &c = GetParam();
    KeyedStation ks;
    startWithMessage3(ks, c.stored.c_str());
    openEditorOn(ks, 4005);
    for (const std::string &line : c.input)
        ks.st.send(line);
    EXPECT_EQ(boxText(ks), c.shown);
    EXPECT_EQ(ks.st.topDialog(), "1003"); // none of these closes the editor
    EXPECT_EQ(stored3(ks), c.stored) << "nothing is stored before Save";
}

INSTANTIATE_TEST_SUITE_P(Cases, EditorInsert, ::testing::ValuesIn(insertCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(EditorOpening, ShowsTheButtonsMessageAndItsNumber)
{
    KeyedStation ks;
    startWithMessage3(ks, "CQ TEST");
    openEditorOn(ks, 4005);
    auto ctls = ks.st.dump(EDITOR_LAST);
    EXPECT_EQ(ctls[4027], "edit 1 0 CQ TEST");
    EXPECT_EQ(ctls[4048], "static 1 0 Message 3");
    EXPECT_EQ(ctls[4037], "edit 1 0 ");
    EXPECT_EQ(ks.st.finish(), 0);
}

// Each message button opens its own message; M5 is 4008 and M6 4007.
TEST(EditorOpening, EachButtonOpensItsMessage)
{
    const std::pair<int, int> buttons[] = {{4002, 1}, {4004, 2}, {4005, 3}, {4006, 4}, {4008, 5}, {4007, 6}};
    KeyedStation ks;
    ks.configure([](StationConfig &c) {
        char *const bufs[] = {c.msg1Buf, c.msg2Buf, c.msg3Buf, c.msg4Buf, c.msg5Buf, c.msg6Buf};
        for (int i = 0; i < 6; ++i)
            std::snprintf(bufs[i], MSG_BUF_SIZE, "TEXT%d", i + 1);
    });
    ASSERT_TRUE(ks.st.start());
    for (const auto &[button, number] : buttons) {
        openEditorOn(ks, button);
        auto ctls = ks.st.dump(EDITOR_LAST);
        EXPECT_EQ(ctls[4027], "edit 1 0 TEXT" + std::to_string(number)) << "button " << button;
        EXPECT_EQ(ctls[4048], "static 1 0 Message " + std::to_string(number));
        ks.st.send("click 4050");
        ASSERT_TRUE(ks.st.expect("end 1003 1"));
    }
}

struct EndCase {
    const char *name;
    std::vector<std::string> input;
    const char *end;   // the end line
    bool stores;       // the text is stored and saved
};

const EndCase endCases[] = {
    {"Save", {"set 4027 NEW", "click 1"}, "end 1003 1", true},
    {"EnterInTheMessageBox", {"set 4027 NEW", "key 4027 \\r"}, "end 1003 1", true},
    {"Cancel", {"set 4027 NEW", "click 4050"}, "end 1003 1", false},
    {"CloseBox", {"set 4027 NEW", "close"}, "end 1003 0", false},
    {"EnterOnSave", {"set 4027 NEW", "key 1 \\r"}, "end 1003 1", true},
    {"EnterOnCancel", {"set 4027 NEW", "key 4050 \\r"}, "end 1003 1", false},
    {"Escape", {"set 4027 NEW", "key 4027 \\x1B"}, "end 1003 0", false},
};

class EditorEnd : public ::testing::TestWithParam<EndCase> {};

// Save writes only the new text and its terminator over the old one.
TEST_P(EditorEnd, StoresAndSavesOnlyOnSave)
{
    const EndCase &c = GetParam();
    KeyedStation ks;
    startWithMessage3(ks, "LONGER OLD TEXT");
    const StationConfig before = ks.storedConfig();
    openEditorOn(ks, 4005);
    for (const std::string &line : c.input)
        ks.st.send(line);
    ASSERT_TRUE(ks.st.expect(c.end));
    StationConfig expected = before;
    if (c.stores)
        std::memcpy(expected.msg3Buf, "NEW", 4);
    EXPECT_EQ(std::memcmp(ks.storedConfig().msg3Buf, expected.msg3Buf, MSG_BUF_SIZE), 0) << ks.storedConfig().msg3Buf;
    // What the station holds: the editor opens on it again.
    openEditorOn(ks, 4005);
    EXPECT_EQ(boxText(ks), c.stores ? "NEW" : "LONGER OLD TEXT");
}

INSTANTIATE_TEST_SUITE_P(Ways, EditorEnd, ::testing::ValuesIn(endCases),
                         [](const auto &row) { return std::string(row.param.name); });

// Each message button's tip names its key and shows its message, from the
// start on; a message saved in the editor shows at once.
TEST(EditorSave, TheButtonsTipShowsTheKeyAndTheNewText)
{
    KeyedStation ks;
    ks.configure([](StationConfig &c) {
        std::strcpy(c.msg1Buf, "CQ CQ DE TEST [W02]K");
        std::strcpy(c.msg3Buf, "");
    });
    ASSERT_TRUE(ks.st.start());
    EXPECT_TRUE(ks.st.expect("tip 1001 4002 F1 sends message 1:\\nCQ CQ DE TEST [W02]K"));
    EXPECT_TRUE(ks.st.expect("tip 1001 4005 F3 sends message 3, which is empty"));
    EXPECT_TRUE(ks.st.expect("tip 1001 4007 F6 sends message 6, which is empty"));
    openEditorOn(ks, 4005);
    ks.st.send("set 4027 TU 73\\r\\nGL");
    ks.st.send("click 1");
    ASSERT_TRUE(ks.st.expect("end 1003 1"));
    EXPECT_TRUE(ks.st.expect("tip 1001 4005 F3 sends message 3:\\nTU 73\\nGL"));
}

// A long message's tip is cut into lines at its blanks.
TEST(EditorSave, ALongMessagesTipIsCutIntoLines)
{
    KeyedStation ks;
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "PARIS ";
    ks.configure([&](StationConfig &c) { std::strcpy(c.msg4Buf, text.c_str()); });
    ASSERT_TRUE(ks.st.start());
    const std::string line = "PARIS PARIS PARIS PARIS PARIS PARIS PARIS PARIS PARIS PARIS";
    EXPECT_TRUE(ks.st.expect("tip 1001 4006 F4 sends message 4:\\n" + line + "\\n" + line + " "));
}

TEST(EditorSave, KeepsTheFirst255Characters)
{
    KeyedStation ks;
    startWithMessage3(ks, "");
    openEditorOn(ks, 4005);
    ks.st.send("set 4027 " + std::string(300, 'a'));
    ks.st.send("click 1");
    ASSERT_TRUE(ks.st.expect("end 1003 1"));
    const StationConfig saved = ks.storedConfig();
    EXPECT_EQ(std::string(saved.msg3Buf, 256), std::string(255, 'a') + '\0');
    EXPECT_EQ(saved.msg4Buf[0], 0) << "nothing runs into the next message";
}

// ---- with the keyer --------------------------------------------------------

class EditorKeyed : public ::testing::Test {
protected:
    KeyedStation ks;
    size_t mark = 0;

    void SetUp() override
    {
        ks.configure([](StationConfig &c) {
            c.zarnState.modereg = MODE_SERIAL_ECHO;
            c.zarnState.speed = 40;
            c.zarnState.wpmrange = 40;
            std::strcpy(c.msg3Buf, "PARIS PARIS PARIS PARIS PARIS PARIS PARIS PARIS");
        });
        ASSERT_TRUE(ks.start());
        ASSERT_TRUE(ks.open());
        ASSERT_TRUE(ks.waitReceived({0x00, 0x0B, 0x00, 0x0F}));
        mark = ks.received().size();
    }

    Bytes since() const
    {
        const Bytes all = ks.received();
        return Bytes(all.begin() + static_cast<long>(mark), all.end());
    }
};

// Every token the editor writes, saved into M1 and sent: the bytes the
// keyer gets.
TEST_F(EditorKeyed, SavedTokensReachTheKeyerAsItsCommands)
{
    openEditorOn(ks, 4002);
    for (const char *line : {"set 4027 a", "click 4033", "set 4037 3", "click 4034", "click 4032", "set 4037 25",
                             "click 4036", "click 4030", "set 4037 2", "click 4035", "click 4031", "key 4027 ar"})
        ks.st.send(line);
    EXPECT_EQ(boxText(ks), "a[P][W03][N][S25][X][K02][M]ar");
    ks.st.send("key 4027 \\r");
    ASSERT_TRUE(ks.st.expect("end 1003 1"));
    ks.st.send("click 4002");
    const Bytes wanted = {'A', ZARN_BUF_PTT, 0x01, ZARN_BUF_WAIT, 3, ZARN_BUF_PTT, 0x00, ZARN_BUF_WPM, 25,
                          ZARN_BUF_CANCEL_WPM, ZARN_BUF_KEY, 2, ZARN_BUF_MERGE, 'A', 'R'};
    EXPECT_TRUE(ks.waitReceived(wanted, mark)) << hexText(since());
}

// The editor sets no limit; the message run reads two digits and then finds
// no closing bracket.
TEST_F(EditorKeyed, ThreeDigitArgumentIsSavedAndTheRunReportsAMismatch)
{
    openEditorOn(ks, 4002);
    ks.st.send("set 4037 150");
    ks.st.send("click 4035");
    ks.st.send("click 1");
    ASSERT_TRUE(ks.st.expect("end 1003 1"));
    EXPECT_EQ(std::string(ks.storedConfig().msg1Buf), "[K150]");
    ks.st.send("click 4002");
    EXPECT_TRUE(ks.st.expect("msgbox Error: Message Token Mismatch"));
    EXPECT_TRUE(ks.waitReceived({ZARN_BUF_KEY, 15}, mark)) << hexText(since());
}

// Saving the message that is being sent: the run goes on with the text it
// started with, and the next run sends the new one.
TEST_F(EditorKeyed, SavingTheRunningMessageLeavesTheRunAlone)
{
    ks.st.send("click 4005");
    ASSERT_TRUE(ks.waitReceived({'P', 'A'}, mark));
    openEditorOn(ks, 4005);
    ks.st.send("set 4027 NEW");
    ks.st.send("click 1");
    ASSERT_TRUE(ks.st.expect("end 1003 1"));
    const std::string old = "PARIS PARIS PARIS PARIS PARIS PARIS PARIS PARIS";
    // A keyer with a small buffer takes the last of it only as it keys it.
    ASSERT_TRUE(ks.waitReceived(Bytes(old.begin(), old.end()), mark, 30000)) << hexText(since());
    // The run is over once its text is; then the new text goes out.
    for (int tries = 0; tries < 100; ++tries) {
        ks.st.send("click 4005");
        if (ks.waitReceived({'N', 'E', 'W'}, mark, 100))
            break;
    }
    EXPECT_TRUE(ks.waitReceived({'N', 'E', 'W'}, mark)) << hexText(since());
}

// The keyer echoes a running message into the main window while the
// dialogs come and go on top of it; the station ends cleanly afterwards.
TEST_F(EditorKeyed, DialogsComingAndGoingWhileTheKeyerEchoesLeaveNothingBehind)
{
    ks.st.send("click 4005");
    ASSERT_TRUE(ks.st.expect("append 1001 4001 P"));
    for (int round = 0; round < 3; ++round) {
        for (const char *line : {"rclick 4005", "click 4033", "click 4050", "rclick 0 4201", "close", "rclick 4002", "close",
                                 "rclick 0 4201", "click 1"})
            ks.st.send(line);
        ks.st.send("click 4019");
        ks.st.send("click 2");
        ks.st.send("click 4005");
    }
    EXPECT_EQ(ks.st.topDialog(), "1001");
    EXPECT_EQ(ks.st.finish(), 0);
    EXPECT_EQ(ks.st.errors(), "");
}

} // namespace
