// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer setup dialog, dialog 1002: every setting of the station but the
// stored messages. It shows zarnf when it opens; Done tests the numbers,
// stores the controls into zarnf field by field and, when every test passed,
// saves the configuration, pushes the settings to the keyers and closes.
// Changes of port and network take effect at the next Open.
//
// A Done that fails keeps what it stored up to the failure (the boxes
// accepted before the failing one, a valid speed pair, the port and network
// fields); it reaches the file with the next save by anyone.
//
// Thread context: the main thread. zarnf.netCfg is published to other threads
// with netCfgChanged() after every change.
#pragma once

#include "platform/dialog.h"

intptr_t KeyerSetup(Dialog *hDlg, unsigned message, uintptr_t wParam, intptr_t lParam);

// The "Output Setup" entry that zarnf.zarnState.pincfg selects for the
// keyer's model (g_isZarn2), or -1 for none.
int pincfgToIndex();
