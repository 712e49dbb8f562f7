// SPDX-License-Identifier: GPL-3.0-or-later
// The program's run: derive the file names, run the main window until it
// ends, then end every thread the station still has. SIGTERM and SIGINT end
// the main window as its close box does (platform/stopsignal.h). An
// unattended station (--serve) reports to its service manager
// (station/svcreport.h) and ends with status 1 when it cannot serve.
//
// Thread context: the main thread, after a dialog backend is installed.
#pragma once

#include "options.h"

// Returns the main window's result, the program's exit status.
int runProgram(const ProgramOptions &opts);
