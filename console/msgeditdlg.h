// SPDX-License-Identifier: GPL-3.0-or-later
// The message editor, dialog 1003: edits stored message editMsg (1 to 6, set
// by the message button that opens it) and inserts the tokens of the
// keyer's buffered commands at the caret. "Save" stores the text (at most
// 255 characters) and saves the configuration; "Restore" puts the stored text
// back; "Cancel" leaves it. Enter in the message box acts as "Save".
//
// Thread context: the main thread. A message run copies its text under
// g_msgTextLock, and Save writes it under the same lock, so a run never
// starts from a half-written text.
#pragma once

#include "platform/dialog.h"

intptr_t MsgEditDlgProc(Dialog *hDlg, unsigned message, uintptr_t wParam, intptr_t lParam);
