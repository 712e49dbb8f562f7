// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog templates, as data: every control with its id, kind, text,
// position and size in dialog units.
#pragma once

#include "platform/dialog.h"

extern const DlgTemplate dlgMain;    // 1001, the main window
extern const DlgTemplate dlgSetup;   // 1002, the keyer setup dialog
extern const DlgTemplate dlgMsgEdit; // 1003, the message editor
extern const DlgTemplate dlgAbout;   // 1004, the about box
extern const DlgTemplate dlgSecure;  // 1005, the secure link's keys
