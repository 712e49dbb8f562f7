// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer setup dialog, dialog 1002: every setting of the station but the
// stored messages. It shows zarnf when it opens; Done tests the numbers and
// makes a new record of zarnf and the controls, which it applies
// (station/applyconfig.h): when every test passed, saved and pushed to the
// keyers, and the dialog closes. Changes of port and network take effect at
// the next Open. "Defaults" shows the keyer settings of a first start, for
// Done to store.
//
// A Done that changes nothing stores exactly what was there. The sidetone,
// "Paddle Only" and the output set-up are coded by the keyer's model, whose
// lists (a Zarn1's until a keyer was attached in this run) may name a
// stored value wrongly or not at all: their fields change only when the
// operator changed the control. Opening the dialog changes nothing, the pot
// lock included; the speed changes only with "Pot Lock" (ticked: the pot's;
// let go of with a keyer attached: the pot's last report) and keeps within
// the pot's range.
//
// A Done that fails keeps, in memory only, what it took up to the failure
// (the boxes accepted before the failing one, a valid speed pair, the port
// and network fields); it reaches the file with the next save by anyone.
//
// Thread context: the main thread.
#pragma once

#include "platform/dialog.h"

intptr_t KeyerSetup(Dialog *hwndDlg, unsigned message, uintptr_t wParam, intptr_t lParam);
