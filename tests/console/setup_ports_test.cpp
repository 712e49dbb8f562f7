// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer's port in Setup, in a real vantrel-headless station whose serial
// devices are a fake /dev and /sys of the test's: the list offers com1 to
// com16 and then the devices present; choosing a device makes the stored
// port's link lead to it (the port stays a number), and the keyer then
// opens through it; a port that cannot be opened is named with the device
// its link leads to.
#include "keyed_station.h"
#include "support/fakedevices.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int PORT_LIST = 4068;
constexpr int NUMBERED_PORTS = 16;

// The fake devices of this test: two USB adapters, one with a by-id name,
// and two ttyS ports of which only the first has a UART.
const std::vector<std::string> fakeMachine = {
    "dev/ttyUSB0",
    "dev/ttyUSB1",
    "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0 -> ../../ttyUSB1",
    "dev/ttyS0",
    "sys/class/tty/ttyS0/type = 4",
    "dev/ttyS1",
    "sys/class/tty/ttyS1/type = 0",
};
const std::string BY_ID = "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";

struct PortStation {
    TempDir root; // the fake machine's / for listing devices
    KeyedStation ks;

    // The station with its configuration, seeing the devices under root.
    bool start(const std::vector<std::string> &devices, int comPort)
    {
        if (!fakedevices_make(root.path, devices))
            return false;
        ks.configure([&](StationConfig &c) { c.comPort = comPort; });
        return ks.st.start({}, CHILD_INPUT_PIPE, {"VANTREL_DEVICE_ROOT=" + root.path});
    }

    // Opens Setup; the port list's entries as it got them, and the entry it
    // chose in *chosen.
    std::vector<std::string> openSetup(int *chosen)
    {
        const size_t from = ks.st.child.lines.size();
        ks.st.send("click 4019");
        const std::string selected = "select 1002 " + std::to_string(PORT_LIST) + " ";
        EXPECT_TRUE(ks.st.expect("open 1002"));
        EXPECT_TRUE(child_waitLine(&ks.st.child, selected, 5000, true));
        std::vector<std::string> entries;
        const std::string entry = "entry 1002 " + std::to_string(PORT_LIST) + " ";
        const std::vector<std::string> &lines = ks.st.child.lines;
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].starts_with(entry))
                entries.push_back(lines[i].substr(entry.size()));
        *chosen = std::stoi(lines.back().substr(selected.size()));
        return entries;
    }

    // Chooses entry n of the port list and presses Done.
    void choose(int n)
    {
        ks.st.send("select " + std::to_string(PORT_LIST) + " " + std::to_string(n));
        ks.st.send("click 4067");
        EXPECT_TRUE(ks.st.expect("end 1002 0"));
    }

    std::string linkOf(int port) const
    {
        std::error_code ec;
        return std::filesystem::read_symlink(ks.st.dir.portLink(port), ec).string();
    }
};

TEST(SetupPorts, ListOffersTheNumberedPortsThenTheDevicesPresent)
{
    PortStation ps;
    ASSERT_TRUE(ps.start(fakeMachine, 2));
    int chosen = -1;
    const std::vector<std::string> entries = ps.openSetup(&chosen);
    std::vector<std::string> expected;
    for (int n = 1; n <= NUMBERED_PORTS; ++n)
        expected.push_back(std::to_string(n - 1) + " com" + std::to_string(n));
    expected.push_back("16 usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0 (ttyUSB1)");
    expected.push_back("17 ttyUSB0");
    expected.push_back("18 ttyUSB1");
    expected.push_back("19 ttyS0");
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(chosen, 1); // com2: it has no link
}

struct ChoiceCase {
    const char *name;
    int storedPort;   // comPort before
    int entry;        // chosen in the port list
    int port;         // comPort after
    int linkedPort;   // the port whose link is looked at
    const char *link; // where it leads afterwards, under the fake root; "" for no link
};

const ChoiceCase choiceCases[] = {
    {"ByIdNameLinksTheStoredPort", 3, 16, 3, 3, "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"},
    {"KernelNameLinksTheStoredPort", 16, 17, 16, 16, "dev/ttyUSB0"},
    {"AStoredPortOutOfRangeBecomesCom1", 0, 19, 1, 1, "dev/ttyS0"},
    {"ANumberMakesNoLink", 3, 4, 5, 5, ""},
};

class SetupPortChoice : public ::testing::TestWithParam<ChoiceCase> {};

// The record keeps a port number; the device is the port's link. Setup
// opened again shows the device as chosen.
TEST_P(SetupPortChoice, StoresTheNumberAndLinksIt)
{
    const ChoiceCase &c = GetParam();
    PortStation ps;
    ASSERT_TRUE(ps.start(fakeMachine, c.storedPort));
    int chosen = -1;
    ps.openSetup(&chosen);
    ps.choose(c.entry);
    EXPECT_EQ(ps.ks.storedConfig().comPort, c.port);
    EXPECT_EQ(ps.linkOf(c.linkedPort), *c.link ? ps.root / c.link : "");
    ps.openSetup(&chosen);
    EXPECT_EQ(chosen, c.entry);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupPortChoice, ::testing::ValuesIn(choiceCases),
                         [](const auto &row) { return std::string(row.param.name); });

// A Done that leaves the device as it was keeps the link as it was: the
// link made by hand is not made anew.
TEST(SetupPorts, DoneWithTheSameDeviceLeavesTheLink)
{
    PortStation ps;
    ASSERT_TRUE(ps.start(fakeMachine, 4));
    ASSERT_FALSE(ps.ks.st.dir.linkPort(4, ps.root / "dev/ttyUSB0").empty());
    struct stat before {};
    ASSERT_EQ(lstat(ps.ks.st.dir.portLink(4).c_str(), &before), 0);
    int chosen = -1;
    ps.openSetup(&chosen);
    EXPECT_EQ(chosen, 17);
    ps.ks.st.send("click 4067");
    EXPECT_TRUE(ps.ks.st.expect("end 1002 0"));
    struct stat after {};
    ASSERT_EQ(lstat(ps.ks.st.dir.portLink(4).c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

// Something in the port's place that is no link stays, Done says why and
// the dialog stays open.
TEST(SetupPorts, APortThatIsNoLinkIsLeftAlone)
{
    PortStation ps;
    ASSERT_TRUE(ps.start(fakeMachine, 2));
    ps.ks.st.dir.make();
    ASSERT_TRUE(fakedevices_make(ps.ks.st.dir.vantrelDir(), {"com2 = not a link"}));
    int chosen = -1;
    ps.openSetup(&chosen);
    ps.ks.st.send("select " + std::to_string(PORT_LIST) + " 18");
    ps.ks.st.send("click 4067");
    EXPECT_TRUE(child_waitLine(&ps.ks.st.child, "msgbox Keyer Port: " + ps.ks.st.dir.portLink(2) + " is not a link", 5000, true));
    EXPECT_EQ(ps.ks.st.topDialog(), "1002");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(ps.ks.st.dir.portLink(2))));
}

// The keyer behind a by-id name opens once that name is chosen.
TEST(SetupPorts, KeyerOpensThroughTheChosenDevice)
{
    PortStation ps;
    const std::string byId = ps.root / "dev/serial/by-id/usb-Zarn_Keyer_0042-if00";
    std::filesystem::create_directories(ps.root / "dev/serial/by-id");
    ASSERT_TRUE(ps.ks.startKeyer({"--link", byId})); // the simulated keyer's terminal, by that name
    ASSERT_TRUE(ps.start({}, 1));
    int chosen = -1;
    const std::vector<std::string> entries = ps.openSetup(&chosen);
    ASSERT_EQ(entries.size(), size_t{NUMBERED_PORTS + 1});
    EXPECT_TRUE(entries.back().starts_with("16 usb-Zarn_Keyer_0042-if00 (")) << entries.back();
    ps.choose(NUMBERED_PORTS);
    EXPECT_EQ(ps.linkOf(1), byId);
    EXPECT_TRUE(ps.ks.open());
}

// The connect log names the device a port leads to when it cannot be
// opened: here one chosen in Setup and unplugged since.
TEST(SetupPorts, OpenNamesTheDeviceThatIsGone)
{
    PortStation ps;
    ASSERT_TRUE(ps.start({"dev/ttyACM0"}, 1));
    int chosen = -1;
    ps.openSetup(&chosen);
    ps.choose(NUMBERED_PORTS);
    std::filesystem::remove(ps.root / "dev/ttyACM0");
    ps.ks.st.send("click 4011");
    const std::string failure = "append 1001 4003 \\r\\ncannot open " + ps.ks.st.dir.portLink(1) + " (a link to " +
                                (ps.root / "dev/ttyACM0") + "): No such file or directory";
    EXPECT_TRUE(ps.ks.st.expect(failure)) << "want: " << failure;
}

} // namespace
