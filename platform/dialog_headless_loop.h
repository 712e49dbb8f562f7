// SPDX-License-Identifier: GPL-3.0-or-later
// The headless backend's event loop. Each turn takes the next input line
// when there is one (and no "sleep" holds it back), else waits in one poll
// on a wake-up descriptor, standard input, the watched descriptors and the
// next timer, and serves what came: calls queued for the main thread
// (mt_call), then ready watches one event at a time, then timers that are
// due. Nothing else wakes it: an idle dialog sleeps until its next timer.
//
// Watches (dlg_watchSocket) are served between input lines, also during a
// "sleep" and after the end of input; a watch is not polled while its own
// event is being handled, and a watch ended or replaced meanwhile gets
// nothing of what an earlier poll saw.
//
// Thread context: the main thread.
#pragma once

#include "dialog.h"

// Makes the wake-up descriptor and installs it as the main thread's wake hook.
void hlloop_install();
// fn runs each time the loop is about to wait.
void hlloop_beforeEachWait(void (*fn)());

// Handles input lines and events until dlg has ended. End of input closes
// dlg; a dialog that will not close is ended.
void hlloop_runUntilEnded(Dialog *dlg);

// The backend's timers and watches (DlgBackend: setTimer, watchSocket).
void hlloop_setTimer(Dialog *dlg, int timerId, int periodMs);
void hlloop_watchSocket(Dialog *dlg, int fd, unsigned events);
// The watches of dlg end (it has ended); its timers when it is destroyed.
void hlloop_endWatches(Dialog *dlg);
void hlloop_endTimers(Dialog *dlg);
