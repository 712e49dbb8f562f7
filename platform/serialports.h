// SPDX-License-Identifier: GPL-3.0-or-later
// serialports: the serial devices present on this machine, which the
// operator can choose the keyer's port from.
//
// Names: serialports_*. The listing has no failures of its own: a folder
// that is missing or cannot be read holds no device.
//
// What is listed, in this order:
//   1. every link in /dev/serial/by-id, by its name, in name order. udev
//      makes one for each USB serial adapter and board, named by maker,
//      product and serial number, so the name stays the same whichever
//      ttyUSBn the kernel gives the adapter after a replug. A link whose
//      device is gone is left out;
//   2. the kernel's names of the devices in /dev, each kind in number order:
//      ttyUSB* (USB serial adapters), ttyACM* (USB modems and boards),
//      ttyAMA* (ARM boards' UARTs), then those ttyS* that have a UART
//      behind them. The kernel makes ttyS0 to ttyS31 whether a UART is there
//      or not; sysfs tells them apart (/sys/class/tty/ttySn/type is not 0,
//      "unknown").
// A device behind a by-id link is listed again under its kernel name: the
// operator may know either.
//
// The listing only reads folders and sysfs files. No device is opened: an
// open raises DTR, which restarts some keyers and boards, and the port may
// be in use by another program. (libudev would list the same devices, but
// reads only the system's own database, which a test cannot stand in for.)
//
// Where it reads is a parameter (SerialRoots), so that a test can lay out a
// fake /dev and /sys in a folder of its own; serialports_systemRoots() says
// where a program reads.
//
// Thread context: any thread; nothing is kept between calls.
#pragma once

#include <string>
#include <vector>

// The folders that stand for /dev and /sys.
struct SerialRoots {
    std::string dev = "/dev";
    std::string sys = "/sys";
};

struct SerialDevice {
    std::string name;   // as offered: the by-id link's name, or the kernel's name ("ttyUSB0")
    std::string path;   // what a port link should lead to: the by-id link, or the device in dev
    std::string kernel; // the kernel's name of the device behind it; name itself for a kernel name
};

// The devices present under roots, in the order above.
std::vector<SerialDevice> serialports_list(const SerialRoots &roots);

// Where the programs look: /dev and /sys, unless the environment variable
// VANTREL_DEVICE_ROOT names a folder (an absolute path), whose dev/ and sys/
// then stand for them. That is for tests of whole programs, which lay out
// fake devices there.
SerialRoots serialports_systemRoots();

// How a list shows the device: its name, and for a by-id link the kernel's
// name of the device behind it, as in "usb-FTDI_FT232R_USB_UART_A1B2-if00-port0 (ttyUSB0)".
std::string serialports_label(const SerialDevice &device);
