// SPDX-License-Identifier: GPL-3.0-or-later
// The secure link dialog, dialog 1005: the keys of link.keys for the
// desktop, as vantrel-headless --new-key makes them from the command line.
// Make key (or Enter in the Name box) makes a random key under the name
// given, adds it to link.keys and shows its line ("NAME HEX") in the key
// line box; Remove key takes the key of that name out of link.keys (the
// last one gone, the file refuses every link until a key is added); Copy
// puts the key line on the clipboard, Paste takes one from it, and Add key
// adds the line in the box to link.keys. The names in link.keys show below, and what each button did (a
// refusal in a message box). The link reads link.keys when it opens, so a
// new key counts from the next Open. Close, the close box and Escape end
// the dialog with 0.
//
// Thread context: the main thread.
#pragma once

#include "platform/dialog.h"

intptr_t SecureLinkDlgProc(Dialog *hwndDlg, unsigned message, uintptr_t wParam, intptr_t lParam);
