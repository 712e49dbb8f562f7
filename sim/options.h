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

// The points where keyers of the family are known to read the same bytes in
// different ways. All off is the first model (--model A); each field is one
// option, and --model B turns them all on.
struct KeyerRules {
    bool timedKey = false;         // --timed-key: 19 nn keys down for nn seconds (00: about 1 ms), the buffer waiting behind it
    int pttTailMs = 0;             // --ptt-tail: PTT also follows the key output, falling this long after it goes up; 0 for not
    bool clearReleases = false;    // --clear-releases: 0A also lets go of PTT, key, tune, pause and the software paddle
    bool openKeepsOutputs = false; // --open-keeps-outputs: 00 02 and 00 03 change host mode only
    bool reportArg = false;        // --report-arg: 00 0F takes one argument byte, given up after 5 s without it
    bool immediateCancel = false;  // --immediate-cancel: 1E acts on arrival instead of in the buffer
    bool waitOnRequest = false;    // --wait-on-request: the wait bit only in the answer to 15
    bool echoAfterGap = false;     // --echo-after-gap: serial echo at the end of the letter gap
    bool noPaddleReports = false;  // --no-paddle-reports: 00 0F is taken but sends nothing ever
    int startDelayMs = 0;          // --start-delay: the program's open restarts the keyer, deaf this long; 0 for not

    bool operator==(const KeyerRules &) const = default;
};

// The rules are part of the options: each rule is set by the option of its
// name, and --model sets them all (with the flow marks) at once.
struct SimOptions : KeyerRules {
    std::string linkPath;    // --link: symbolic link placed at this path to the pseudo-terminal
    int revision = 23;       // --revision: the byte answered to the open command
    EchoTest echoTest = EchoTest::Right; // --wrong-echo, --no-echo
    bool silentOpen = false; // --no-revision: the open command gets no answer
    std::string logPath;     // --log: byte log file, "-" for standard error, empty for none
    std::string outputsPath; // --outputs: the outputs' timeline, "-" for standard error, empty for none
    std::string signsPath;   // --signs: the paddle signs decoded, the same way
    std::string controlPath; // --control: Unix-domain socket for control lines
    int bufferSize = 128;    // --buffer: bytes the keyer's text buffer holds
    int xoffHigh = 64;       // --xoff-high: flow stop once more than this many bytes are buffered
    int xoffLow = 32;        // --xoff-low: flow stop clears once fewer than this many are buffered
    int potWpm = 20;         // --pot: the speed pot's position at start, in WPM
    int fixedWpm = 0;        // --wpm: the keying speed whatever the settings and the pot say; 0 for theirs
};

// Parses the command line into *opts. Returns 1 to run, 0 when --help was
// given (the usage is printed), -1 on an error (one line in *error).
// Options take effect in their order, so a later one wins: after --model B,
// --start-delay 0 leaves out the start delay; before it, B sets it again.
int options_parse(int argc, char **argv, SimOptions *opts, std::string *error);
// The named set whose rules opts has ("A" or "B"), or "custom".
const char *options_modelName(const KeyerRules &rules);
