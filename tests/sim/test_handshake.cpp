// SPDX-License-Identifier: GPL-3.0-or-later
// The open handshake, host mode, and the parsing of command bytes.
#include "simkeyer.h"
#include "support/handshake.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The program waits 250 ms for each answer; anything later counts as none.
constexpr int kAnswerMs = 300;

struct HandshakeCase {
    const char *name;
    std::vector<std::string> args;
    const char *echoAnswer;     // the answer to 00 04 55, "" for none
    const char *revisionAnswer; // the answer to 00 02, "" for none
};

// Test names show the row's name, not its bytes.
void PrintTo(const HandshakeCase &row, std::ostream *os) { *os << row.name; }

class Handshake : public ::testing::TestWithParam<HandshakeCase> {};

TEST_P(Handshake, AnswersEchoTestAndOpenCommand)
{
    const HandshakeCase &c = GetParam();
    SimKeyer k;
    ASSERT_TRUE(k.start(c.args));
    // Three single wake-up bytes come first and get no answer.
    for (int i = 0; i < 3; ++i)
        k.send({WAKE_BYTE});
    k.send(ECHO_TEST); // with the test byte 0x55
    EXPECT_EQ(hexText(k.collect(kAnswerMs)), c.echoAnswer);
    k.send(OPEN_COMMAND);
    EXPECT_EQ(hexText(k.collect(kAnswerMs)), c.revisionAnswer);
}

INSTANTIATE_TEST_SUITE_P(
    Zarnsim, Handshake,
    ::testing::Values(HandshakeCase{"Default", {}, "55", "17"},
                      HandshakeCase{"Revision19", {"--revision", "19"}, "55", "13"},
                      HandshakeCase{"Revision22", {"--revision=22"}, "55", "16"},
                      HandshakeCase{"WrongEcho", {"--wrong-echo"}, "54", "17"},
                      HandshakeCase{"NoEcho", {"--no-echo"}, "", "17"},
                      HandshakeCase{"SilentAfterOpen", {"--no-revision"}, "55", ""}),
    [](const ::testing::TestParamInfo<HandshakeCase> &row) { return std::string(row.param.name); });

// Outside host mode (before 00 02, after 00 03) only admin commands count:
// text, status and pot requests get no answer.
TEST(ZarnsimHost, OnlyAdminCommandsOutsideHostMode)
{
    SimKeyer k;
    ASSERT_TRUE(k.start());
    k.send({0x0E, 0x04, 'E', 0x15, 0x07}); // serial echo, a letter, status and pot requests
    EXPECT_EQ(hexText(k.collect(kAnswerMs)), "");
    EXPECT_EQ(k.stateValue("open"), "0");

    ASSERT_TRUE(k.openHost());
    k.send({0x15}); // status request
    EXPECT_EQ(hexText(k.read(1, 1000)), "C0");

    k.send({0x00, 0x03}); // close
    k.send({0x15, 0x07, 'E'});
    EXPECT_EQ(hexText(k.collect(kAnswerMs)), "");
    EXPECT_EQ(k.stateValue("open"), "0");
}

// Argument bytes are taken whatever their value: 0x13, 0x00 and text values
// inside a command are arguments, not commands.
TEST(ZarnsimHost, ArgumentBytesAreNotCommands)
{
    SimKeyer k;
    ASSERT_TRUE(k.start());
    ASSERT_TRUE(k.openHost());
    k.send({
        0x02, 0x13,             // speed 19
        0x05, 0x00, 0x20, 0x13, // pot set-up: minwpm 0, range 32, potrange 0x13
        0x04, 0x00, 0x41,       // lead-in 0, tail 0x41
    });
    EXPECT_EQ(hexText(k.collect(kAnswerMs)), "");
    EXPECT_EQ(k.stateValue("speed"), "19");
    EXPECT_EQ(k.stateValue("minwpm"), "0");
    EXPECT_EQ(k.stateValue("settings"), "001305320041002000000032320013");
    // A settings load whose record holds 00, 13 and text values, then the pot
    // and status requests that follow it: exactly one pot and one status byte.
    const Bytes record = {0x04, 0x13, 0x05, 0x32, 0x00, 0x41, 0x0A, 0x14, 0x00, 0x00, 0x00, 0x32, 0x32, 0x00, 0xFF};
    Bytes load;
    load.reserve(record.size() + 3);
    load.push_back(0x0F);
    for (uint8_t b : record)
        load.push_back(b);
    load.push_back(0x07);
    load.push_back(0x15);
    k.send(load);
    const Bytes answer = k.collect(kAnswerMs);
    ASSERT_EQ(answer.size(), 2u) << hexText(answer);
    EXPECT_TRUE(isPotByte(answer[0])) << hexText(answer);
    EXPECT_EQ(answer[1], 0xC0) << hexText(answer);
    std::string recordHex = hexText(record);
    std::erase(recordHex, ' ');
    EXPECT_EQ(k.stateValue("settings"), recordHex);
}

// The slave side is raw before anybody sets it up: a program that opens it
// and forgets nothing still sees the bytes unchanged.
TEST(ZarnsimLine, RawFromTheStart)
{
    SimKeyer k;
    ASSERT_TRUE(k.start());
    k.closeLine();
    const int fd = open(k.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    close(fd);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B1200));
    EXPECT_EQ(k.stateValue("raw"), "1");
    EXPECT_EQ(k.stateValue("baud"), "1200");
}

// The program closes its port and opens it again (Close, then Open): the line
// survives, and a new handshake works. The exclusive-use mark the program
// put on the line is gone after the close command, although zarnsim still
// holds the line open (else the next open fails for anyone but root).
TEST(ZarnsimLine, PortCanBeClosedAndOpenedAgain)
{
    SimKeyer k;
    ASSERT_TRUE(k.start());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(k.openLine());
        ASSERT_EQ(ioctl(k.line, TIOCEXCL), 0);
        ASSERT_TRUE(k.openHost());
        k.send({0x00, 0x0A, 0x00, 0x03}); // Zarn1 mode, close
        EXPECT_EQ(k.stateValue("open"), "0");
        int exclusive = -1;
        ASSERT_EQ(ioctl(k.line, TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 0);
        k.closeLine();
    }
}

} // namespace
