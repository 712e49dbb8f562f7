// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as the station's view (station/display.h): each show_*
// call written into the control that shows it. The one place that knows
// which control shows which part of the station's state.
//
// The send box holds the keyed text and the connect log, each appended at
// its end. Keyed text that follows a connect log line starts a line of its
// own; a take-back (Backspace) removes the newest keyed characters, also
// when log text came after them (sendbox.h). The keyed log, when it is
// kept, hears the same (keyedlog.h).
//
// Thread context: g_hMainDlg is set by the main window's start-up on the main
// thread and read anywhere; the view's writes come from any thread (the
// dialog layer carries them out on the main thread).
#pragma once

#include "platform/dialog.h"

#include <atomic>

extern std::atomic<Dialog *> g_hMainDlg; // the main window; set at its start-up

// Installs the main window's view in the station. Main thread.
void consoleView_install();
// Empties the send box, keyed text and connect log alike (Clear). Any thread.
void consoleView_clearSendBox();
