// SPDX-License-Identifier: GPL-3.0-or-later
// The about box, dialog 1004: the program's name, its version with the time
// and date of its source, the operating system's name (os-release), the
// licence and where the help page lies. OK and Enter close it with 1; the
// close box and Escape with 0.
//
// Thread context: the main thread.
#pragma once

#include "platform/dialog.h"

intptr_t AboutDlgProc(Dialog *hwndDlg, unsigned message, uintptr_t wParam, intptr_t lParam);
