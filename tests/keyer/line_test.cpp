// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer's serial port on a pseudo-terminal: which device a port number
// opens, the failures of opening, exclusive use, raw 1200 8N1, the transfer
// primitives and the modem lines.
#include "keyertest.h"

#include "platform/serial.h"

#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace {

using LineTest = KeyerTest;

TEST_F(LineTest, PortNumberMapsToLinkOrSerialDevice)
{
    EXPECT_EQ(zarn_portPath(TEST_PORT), home.vantrelDir() + "/com3");
    // A link to a missing device still wins: its name is what the user set.
    home.linkPort(5, "/nonexistent/ttyUSB9");
    EXPECT_EQ(zarn_portPath(5), home.vantrelDir() + "/com5");
    const struct {
        int port;
        const char *path;
    } unlinked[] = {{1, "/dev/ttyS0"},   {9, "/dev/ttyS8"},
                    {10, "/dev/ttyS9"},  {16, "/dev/ttyS15"},
                    {0, "/dev/ttyS-1"},  {INT_MIN, "/dev/ttyS-2147483649"}}; // numbers from a damaged file
    for (const auto &row : unlinked) {
        SCOPED_TRACE(row.port);
        EXPECT_EQ(zarn_portPath(row.port), row.path);
    }
}

// What zarn_openComm says about a port it cannot use.
struct OpenFailure {
    const char *name;
    int code;
    const char *reason; // part of zarn_openError()
};

class OpenFailureTest : public KeyerTest, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(OpenFailureTest, GivesCodeAndReason)
{
    const OpenFailure &f = GetParam();
    TempDir scratch;
    int holder = -1; // a descriptor of another program holding the port
    const std::string name = f.name;
    if (name == "missing") {
        home.linkPort(TEST_PORT, scratch / "ttyUSB0");
    } else if (name == "in use") {
        holder = serial_open(fake->slavePath().c_str());
        ASSERT_GE(holder, 0);
    } else if (name == "not a terminal") {
        const std::string file = scratch / "plainfile";
        close(open(file.c_str(), O_CREAT | O_WRONLY, 0600));
        home.linkPort(TEST_PORT, file);
    }
    EXPECT_EQ(zarn_openComm(TEST_PORT), f.code);
    EXPECT_NE(zarn_openError().find(f.reason), std::string::npos) << zarn_openError();
    EXPECT_NE(zarn_openError().find(zarn_portPath(TEST_PORT)), std::string::npos) << zarn_openError();
    // The port is a link: the device it leads to is named as well.
    ASSERT_FALSE(zarn_portDevice(TEST_PORT).empty());
    EXPECT_NE(zarn_openError().find("a link to " + zarn_portDevice(TEST_PORT)), std::string::npos) << zarn_openError();
    if (f.code == ZARN_ERR_OPEN) {
        EXPECT_EQ(zarnline_fd(), -1);
    } else {
        // A failure after the open keeps the port held until closed.
        const int other = open(zarn_portPath(TEST_PORT).c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
        zarn_closeComm();
        EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
        close(other);
    }
    zarn_closeComm();
    EXPECT_EQ(zarnline_fd(), -1);
    if (holder >= 0)
        close(holder);
}

INSTANTIATE_TEST_SUITE_P(Ports, OpenFailureTest,
                         ::testing::Values(OpenFailure{"missing", ZARN_ERR_OPEN, "No such file or directory"},
                                           OpenFailure{"in use", ZARN_ERR_OPEN, "is in use by another program"},
                                           OpenFailure{"not a terminal", ZARN_ERR_GETSTATE, "is not a serial port"}),
                         [](const auto &row) {
                             std::string n = row.param.name;
                             for (char &c : n)
                                 c = c == ' ' ? '_' : c;
                             return n;
                         });

// A by-id name that leads on to the kernel's device: both are named.
TEST_F(LineTest, OpenFailureNamesTheDeviceBehindALinkedName)
{
    TempDir scratch;
    const std::string device = scratch / "ttyUSB0";
    const std::string byId = scratch / "usb-Zarn_Keyer-if00";
    close(open(device.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    ASSERT_EQ(symlink(device.c_str(), byId.c_str()), 0);
    home.linkPort(TEST_PORT, byId);
    EXPECT_EQ(zarn_openComm(TEST_PORT), ZARN_ERR_GETSTATE);
    EXPECT_NE(zarn_openError().find(zarn_portPath(TEST_PORT) + " (a link to " + byId + ", which is " + device + ")"),
              std::string::npos)
        << zarn_openError();
    zarn_closeComm();
}

// The port's link is made, replaced and read back; something that is no
// link is left alone.
TEST_F(LineTest, SetsThePortsLink)
{
    TempDir scratch;
    std::string why;
    ASSERT_TRUE(zarn_setPortDevice(7, scratch / "ttyACM0", &why)) << why;
    EXPECT_EQ(zarn_portDevice(7), scratch / "ttyACM0");
    EXPECT_EQ(zarn_portPath(7), home.vantrelDir() + "/com7");
    ASSERT_TRUE(zarn_setPortDevice(7, "/dev/serial/by-id/usb-Keyer-if00", &why)) << why;
    EXPECT_EQ(zarn_portDevice(7), "/dev/serial/by-id/usb-Keyer-if00");
    EXPECT_FALSE(std::filesystem::exists(home.vantrelDir() + "/com7.new"));
    EXPECT_EQ(zarn_portDevice(8), "");

    const std::string plain = home.vantrelDir() + "/com9";
    close(open(plain.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    EXPECT_FALSE(zarn_setPortDevice(9, scratch / "ttyUSB0", &why));
    EXPECT_NE(why.find("com9 is not a link"), std::string::npos) << why;
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(plain)));
}

TEST_F(LineTest, HoldsThePortExclusively)
{
    ASSERT_EQ(zarn_openComm(TEST_PORT), ZARN_OK) << zarn_openError();
    EXPECT_TRUE(zarn_openError().empty());
    errno = 0;
    EXPECT_EQ(serial_open(fake->slavePath().c_str()), -1);
    EXPECT_EQ(errno, EBUSY);
    zarn_closeComm();
    const int again = serial_open(fake->slavePath().c_str());
    EXPECT_GE(again, 0) << std::strerror(errno);
    close(again);
}

TEST_F(LineTest, SetsRaw1200Baud8N1)
{
    ASSERT_EQ(zarn_openComm(TEST_PORT), ZARN_OK) << zarn_openError();
    termios t;
    ASSERT_EQ(tcgetattr(fake->slaveFd(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B1200);
    EXPECT_EQ(cfgetispeed(&t), B1200);
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | IGNBRK | PARMRK), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
}

// Every byte value crosses the line unchanged in both directions: a
// forgotten raw setting (echo, CR/LF mapping, XON/XOFF, signal characters)
// would change or swallow some.
TEST_F(LineTest, EveryByteCrossesUnchanged)
{
    ASSERT_EQ(zarn_openComm(TEST_PORT), ZARN_OK) << zarn_openError();
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<uint8_t>(i);

    fake->send(all);
    Bytes in(256);
    ASSERT_EQ(readABuffer(in.data(), 256), 1);
    EXPECT_EQ(in, all);

    ASSERT_EQ(writeABuffer(all.data(), 256), 1);
    ASSERT_TRUE(fake->waitHandshake(256, 5000));
    EXPECT_EQ(fake->handshakeBytes(), all); // nothing echoed back either
}

TEST_F(LineTest, ThrowsAwayWhatCameBeforeTheOpen)
{
    // A keyer that was already talking. (The fresh pseudo-terminal would echo
    // the bytes back to the fake, which is not what this test is about.)
    termios t;
    ASSERT_EQ(tcgetattr(fake->slaveFd(), &t), 0);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ASSERT_EQ(tcsetattr(fake->slaveFd(), TCSANOW, &t), 0);
    fake->send({0x41, 0x42});
    ASSERT_EQ(zarn_openComm(TEST_PORT), ZARN_OK) << zarn_openError();
    uint8_t ch = 0xEE;
    EXPECT_EQ(zarn_directRx(&ch), 0);
    EXPECT_EQ(ch, 0xEE); // untouched
    fake->send({0x43});
    EXPECT_EQ(zarn_directRx(&ch), 1);
    EXPECT_EQ(ch, 0x43);
    zarn_directTx(0x5A);
    ASSERT_TRUE(fake->waitHandshake(1, 5000));
    EXPECT_EQ(fake->handshakeBytes(), Bytes{0x5A});
}

// Timing is the behaviour here: a generous window around 250 ms.
TEST_F(LineTest, EmptyReadEndsAfterTheOpeningTimeOut)
{
    ASSERT_EQ(zarn_openComm(TEST_PORT), ZARN_OK) << zarn_openError();
    uint8_t b;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(readABuffer(&b, 1), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(200));
    EXPECT_LT(took, std::chrono::milliseconds(2000));
}

TEST_F(LineTest, ModemLinesOnALineWithoutThem)
{
    EXPECT_EQ(zarn_setDtr(1), ZARN_ERR_GETSTATE); // no port
    ASSERT_EQ(zarn_openComm(TEST_PORT), ZARN_OK) << zarn_openError();
    // A pseudo-terminal has no modem lines: the requests count as done ...
    EXPECT_EQ(zarn_setDtr(0), ZARN_OK);
    EXPECT_EQ(zarn_setDtr(1), ZARN_OK);
    EXPECT_EQ(zarn_setRts(1), ZARN_OK);
    EXPECT_EQ(zarn_setRts(0), ZARN_OK);
    // ... and none leaves another line setting changed.
    termios t;
    ASSERT_EQ(tcgetattr(fake->slaveFd(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B1200);
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON), 0u);
    // ... but there is no modem status to report.
    uint32_t status = 0xABCD;
    EXPECT_EQ(zarn_getModemStatus(&status), 0u);
    EXPECT_EQ(status, 0xABCDu);
}

} // namespace
