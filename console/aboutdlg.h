// SPDX-License-Identifier: GPL-3.0-or-later
// The about box, dialog 1004: the program's name, its version with the time
// and date of its source, the operating-system family (empty here, so that
// line ends after its blank) and the licence. OK, Enter and the close box close it;
// Escape does not.
//
// Thread context: the main thread.
#pragma once

#include "platform/dialog.h"

intptr_t AboutDlgProc(Dialog *hwnd, unsigned message, uintptr_t wParam, intptr_t lParam);
