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

// The station's ports as the window gives them: the main window's view, and
// a clock whose wake-ups are the main window's timer (CLOCK_TIMER); the
// keyer and the link as they are.
#include "station/ports.h"
StationPorts consolePorts();
// The main window exists (its start-up, with g_hMainDlg set): its timer
// takes the wake-up the station's clock asked for meanwhile. Main thread.
void consoleView_windowReady();
// The main window's timer id for the station's clock.
enum { CLOCK_TIMER = 1 };
// Empties the send box, keyed text and connect log alike (Clear). Any thread.
void consoleView_clearSendBox();
