// SPDX-License-Identifier: GPL-3.0-or-later
// The serial devices present, listed from a fake /dev and /sys: the by-id
// links first by name, then the kernel's names by kind and number, the
// ports without a UART and the links to gone devices left out; and where
// the programs look.
#include "platform/serialports.h"
#include "support/fakedevices.h"
#include "support/tempdir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace {

struct ListCase {
    const char *name;
    std::vector<std::string> layout; // under the fake root (fakedevices_make)
    // Each device as "LABEL | PATH", PATH under the fake root.
    std::vector<std::string> listed;
};

const ListCase listCases[] = {
    {"NothingPresent", {}, {}},
    {"NoFoldersAtAll", {"elsewhere/file"}, {}},
    {"ByIdLinksByNameThenKernelNames",
     {"dev/ttyUSB0", "dev/ttyUSB1",
      "dev/serial/by-id/usb-Zarn_Keyer_2-if00-port0 -> ../../ttyUSB0",
      "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0 -> ../../ttyUSB1"},
     {"usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0 (ttyUSB1) | dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0",
      "usb-Zarn_Keyer_2-if00-port0 (ttyUSB0) | dev/serial/by-id/usb-Zarn_Keyer_2-if00-port0",
      "ttyUSB0 | dev/ttyUSB0", "ttyUSB1 | dev/ttyUSB1"}},
    {"ByIdLinkToAGoneDeviceLeftOut",
     {"dev/ttyACM0", "dev/serial/by-id/usb-Gone-if00 -> ../../ttyUSB3",
      "dev/serial/by-id/usb-Board-if00 -> ../../ttyACM0"},
     {"usb-Board-if00 (ttyACM0) | dev/serial/by-id/usb-Board-if00", "ttyACM0 | dev/ttyACM0"}},
    {"KindsInOrderEachByNumber",
     {"dev/ttyS0", "sys/class/tty/ttyS0/type = 4", "dev/ttyAMA0", "dev/ttyACM1", "dev/ttyACM0", "dev/ttyUSB10",
      "dev/ttyUSB2"},
     {"ttyUSB2 | dev/ttyUSB2", "ttyUSB10 | dev/ttyUSB10", "ttyACM0 | dev/ttyACM0", "ttyACM1 | dev/ttyACM1",
      "ttyAMA0 | dev/ttyAMA0", "ttyS0 | dev/ttyS0"}},
    {"TtySOnlyWithAUart",
     {"dev/ttyS0", "sys/class/tty/ttyS0/type = 4", "dev/ttyS1", "sys/class/tty/ttyS1/type = 0", "dev/ttyS2",
      "dev/ttyS3", "sys/class/tty/ttyS3/type = unknown", "dev/ttyS12", "sys/class/tty/ttyS12/type = 4"},
     {"ttyS0 | dev/ttyS0", "ttyS12 | dev/ttyS12"}},
    {"OtherNamesLeftOut",
     {"dev/tty0", "dev/ttyUSB", "dev/ttyUSBx", "dev/ttyUSB1a", "dev/console", "dev/ttyprintk", "dev/ttySX",
      "dev/ttyS", "dev/pts/0", "dev/ttyUSB12345678901"},
     {}},
};

class SerialPortList : public ::testing::TestWithParam<ListCase> {};

TEST_P(SerialPortList, FromTheFakeFolders)
{
    const ListCase &c = GetParam();
    TempDir root;
    ASSERT_TRUE(fakedevices_make(root.path, c.layout));
    std::vector<std::string> listed;
    for (const SerialDevice &d : serialports_list(SerialRoots{root / "dev", root / "sys"})) {
        ASSERT_TRUE(d.path.starts_with(root.path + "/")) << d.path;
        listed.push_back(serialports_label(d) + " | " + d.path.substr(root.path.size() + 1));
    }
    EXPECT_EQ(listed, c.listed);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SerialPortList, ::testing::ValuesIn(listCases),
                         [](const auto &row) { return std::string(row.param.name); });

// The kernel's name of a by-id link's device is the name the link leads to
// in the end, through links between.
TEST(SerialPortListLinks, KernelNameIsTheLinksLastTarget)
{
    TempDir root;
    ASSERT_TRUE(fakedevices_make(root.path, {"dev/ttyACM3", "dev/keyer -> ttyACM3",
                                             "dev/serial/by-id/usb-Keyer-if00 -> ../../keyer"}));
    const std::vector<SerialDevice> devices = serialports_list(SerialRoots{root / "dev", root / "sys"});
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].name, "usb-Keyer-if00");
    EXPECT_EQ(devices[0].kernel, "ttyACM3");
    EXPECT_EQ(devices[1].name, "ttyACM3");
}

struct RootsCase {
    const char *name;
    std::optional<std::string> variable; // VANTREL_DEVICE_ROOT, or unset
    const char *dev, *sys;
};

const RootsCase rootsCases[] = {
    {"Unset", std::nullopt, "/dev", "/sys"},
    {"Empty", "", "/dev", "/sys"},
    {"RelativePathIgnored", "fake", "/dev", "/sys"},
    {"AbsolutePath", "/tmp/fake", "/tmp/fake/dev", "/tmp/fake/sys"},
};

class SerialPortRoots : public ::testing::TestWithParam<RootsCase> {};

TEST_P(SerialPortRoots, FollowTheEnvironment)
{
    const RootsCase &c = GetParam();
    if (c.variable)
        setenv("VANTREL_DEVICE_ROOT", c.variable->c_str(), 1);
    else
        unsetenv("VANTREL_DEVICE_ROOT");
    const SerialRoots roots = serialports_systemRoots();
    unsetenv("VANTREL_DEVICE_ROOT");
    EXPECT_EQ(roots.dev, c.dev);
    EXPECT_EQ(roots.sys, c.sys);
}

INSTANTIATE_TEST_SUITE_P(Variable, SerialPortRoots, ::testing::ValuesIn(rootsCases),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
