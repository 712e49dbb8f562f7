// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of vantrel and vantrel-headless.
//
//   --serve            (vantrel-headless) run unattended
//   --new-key NAME     (vantrel-headless) make a secure link key; the program then ends
//   --config-dir DIR   (or --config-dir=DIR) the configuration folder
//   --help, --version  print to standard output; the program then ends
//
// Anything else is refused with one line on standard error. Without options
// a program runs the station with its usual configuration folder.
//
// Thread context: the main thread, at start-up.
#pragma once

#include <string>

// What a program takes, and its name in what it prints.
struct OptionSet {
    const char *program; // "vantrel" or "vantrel-headless"
    const char *summary; // one line under the usage: what the program is
    bool headless;       // vantrel-headless: --serve and --new-key are among its options
};

// What the command line asks for.
struct ProgramOptions {
    bool serve = false;    // no operator: Open at start, nothing read from standard input
    std::string configDir; // an absolute path; empty: the usual folder
    std::string newKey;    // make a key of this name (console/newkey.h) instead of running
};

// What became of the command line, and the exit status when the program
// ends at once.
enum OptionsOutcome {
    OPTIONS_RUN = -1, // run the station with the options read
    OPTIONS_DONE = 0, // --help or --version was answered
    OPTIONS_BAD = 2,  // refused, with one line on standard error
};

// Reads argv[1] to argv[argc - 1] into *opts. With othersAllowed, arguments
// that are not this program's are passed over (the desktop program looks for
// --help and --version before its window system takes its own options);
// otherwise the first of them is refused.
OptionsOutcome options_read(int argc, char **argv, const OptionSet &set, bool othersAllowed, ProgramOptions *opts);
