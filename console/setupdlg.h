// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer setup dialog, dialog 1002: every setting of the station but the
// stored messages. It shows zarnf when it opens; Done tests the numbers and
// makes a new record of zarnf and the controls, which it applies
// (station/applyconfig.h): when every test passed, saved and pushed to the
// keyers, and the dialog closes. Changes of port and network take effect at
// the next Open. "Defaults" shows the keyer settings of a first start, for
// Done to store.
//
// A Done that fails keeps, in memory only, what it took up to the failure
// (the boxes accepted before the failing one, a valid speed pair, the port
// and network fields); it reaches the file with the next save by anyone.
//
// Thread context: the main thread.
#pragma once

#include "platform/dialog.h"

intptr_t KeyerSetup(Dialog *hDlg, unsigned message, uintptr_t wParam, intptr_t lParam);
