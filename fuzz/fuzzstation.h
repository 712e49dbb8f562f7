// SPDX-License-Identifier: GPL-3.0-or-later
// A whole station in the fuzz target's own process: the real main window and
// its dialogs on the headless backend, driven by input lines, with a
// configuration folder of its own. For the targets that reach the station
// through what an operator types or what a file holds.
//
// The station can never reach another machine: the process moves into a
// network namespace of its own (only a loopback, which is down) before the
// first run, so an Open with whatever address an input set fails at once.
// Its ports lead nowhere (comN links to a path that does not exist), so an
// Open fails without touching a device.
//
// Thread context: the fuzz target's thread, which is the station's main
// thread.
#pragma once

#include <string>

// Runs the station once, from the configuration file to Exit, without a
// link.keys (a key that one run makes is gone for the next): lines are the
// operator's input lines (lines that would only wait, "sleep", are dropped
// so that no input can stall a run); afterwards every dialog still open is
// closed. The station's output goes nowhere.
void fuzzstation_run(const std::string &lines);

// The configuration file of the station's folder.
std::string fuzzstation_configFile();
