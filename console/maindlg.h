// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the operator's console, dialog 1001.
//
// Thread context: MainDlgProc runs on the main thread. Other threads reach the
// window's controls only through the dialog layer (platform/dialog.h).
#pragma once

#include "platform/dialog.h"

intptr_t MainDlgProc(Dialog *hwndDlg, unsigned uMsg, uintptr_t wParam, intptr_t lParam);
