// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the operator's console, dialog 1001. Escape presses
// Clear: the sending stops at once; only Exit and the close box end it.
//
// Thread context: MainDlgProc runs on the main thread. Other threads reach the
// window's controls only through the dialog layer (platform/dialog.h).
#pragma once

#include "platform/dialog.h"

// The station opens as the main window starts (an unattended station).
// Before the main window runs.
void mainDlg_openAtStart();
// Ends the main window as Exit does, with status as its result (the
// program's exit status). While the main window runs.
void mainDlg_end(int status);

intptr_t MainDlgProc(Dialog *hwndDlg, unsigned uMsg, uintptr_t wParam, intptr_t lParam);
