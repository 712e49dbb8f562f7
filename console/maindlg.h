// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the operator's console, dialog 1001. Escape presses
// Clear: the sending stops at once; only Exit and the close box end it.
// Whatever dialog or menu it opens, the keyboard is back in the send box
// when that closes. A message button is refused, with a line in the connect
// log, while neither the keyer nor the link is open.
//
// Thread context: MainDlgProc runs on the main thread. Other threads reach the
// window's controls only through the dialog layer (platform/dialog.h).
#pragma once

#include "platform/dialog.h"

#include <string>
#include <vector>

// The station opens as the main window starts (an unattended station).
// Before the main window runs.
void mainDlg_openAtStart();
// Ends the main window as Exit does, with status as its result (the
// program's exit status). While the main window runs.
void mainDlg_end(int status);

// The message buttons' tips show the key that sends each message and its
// text: at the start and whenever a message changed. Main thread.
void mainDlg_showMessageTips();

// The window's keys, by the names the help page gives them: F1 to F6 send
// M1 to M6; Page Up and Ctrl+Up raise the speed, Page Down and Ctrl+Down
// lower it, as the speed arrows do.
std::vector<std::string> mainDlg_keyNames();

intptr_t MainDlgProc(Dialog *hwndDlg, unsigned uMsg, uintptr_t wParam, intptr_t lParam);
