// The program's run: derive the file names, run the main window until it
// ends, then end every thread the station still has.
//
// Thread context: the main thread, after a dialog backend is installed.
#pragma once

// Returns the main window's result, the program's exit status.
int runProgram();
