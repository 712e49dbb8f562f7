// SPDX-License-Identifier: GPL-3.0-or-later
// The message editor, dialog 1003: edits the stored message whose number (1
// to 6) the message button that opens it gives as dlg_run's parameter, and
// inserts the tokens of the keyer's buffered commands at the caret. "Save"
// makes a new record with the text (at most 255 characters) and applies it,
// saved (station/applyconfig.h); "Restore" puts the stored text back;
// "Cancel", Escape and the close box leave it. Enter in the message box acts
// as "Save"; on a focused button Enter presses that button.
//
// Thread context: the main thread. A message run copies its text from a
// record that nobody changes, so it never starts from a half-written text.
#pragma once

#include "platform/dialog.h"

intptr_t MsgEditDlgProc(Dialog *hwndDlg, unsigned message, uintptr_t wParam, intptr_t lParam);
