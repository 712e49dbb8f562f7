// SPDX-License-Identifier: GPL-3.0-or-later
// Station bring-up: attaches the local keyer when the configuration asks for
// it, loads its settings and chooses its mode, writing each stage into the
// connect log.
//
// Thread context: the main thread, only while nothing is open (no keyer
// attached, no link pending or connected). It blocks for the serial open
// (400 ms) and the handshake (up to 250 ms per reply).
#pragma once

struct Dialog;

// Returns 1 when every configured stage succeeded (or nothing was
// configured), 0 when a stage failed; the reason is in the connect log.
// After a failure of the keyer stage no serial port stays open.
int openZarnsystem(Dialog *hwndDlg);
