// SPDX-License-Identifier: GPL-3.0-or-later
// zarnsim's command line.
#pragma once

#include <string>

// How the keyer answers the echo test 00 04 xx.
enum class EchoTest {
    Right, // with xx
    Wrong, // with xx XOR 0x01 (0x54 for the test byte 0x55)
    None,  // not at all
};

struct SimOptions {
    std::string linkPath;    // --link: symbolic link placed at this path to the pseudo-terminal
    int revision = 23;       // --revision: the byte answered to the open command
    EchoTest echoTest = EchoTest::Right; // --wrong-echo, --no-echo
    bool silentOpen = false; // --no-revision: the open command gets no answer
    std::string logPath;     // --log: byte log file, "-" for standard error, empty for none
    std::string controlPath; // --control: Unix-domain socket for control lines
    int bufferSize = 128;    // --buffer: bytes the keyer's text buffer holds
    int xoffHigh = 64;       // --xoff-high: flow stop once more than this many bytes are buffered
    int xoffLow = 32;        // --xoff-low: flow stop clears once fewer than this many are buffered
    int potWpm = 20;         // --pot: the speed pot's position at start, in WPM
};

// Parses the command line into *opts. Returns 1 to run, 0 when --help was
// given (the usage is printed), -1 on an error (one line in *error).
int options_parse(int argc, char **argv, SimOptions *opts, std::string *error);
