// SPDX-License-Identifier: GPL-3.0-or-later
// The input controls of the main window: procedures of nine controls that
// see typed characters and right-button presses before the controls do.
//
//   WpmProc   speed box: Enter applies the typed speed within its limits
//   KeyProc   send box: every typed character goes to the main window,
//             which decides whether it is keyed and shown
//   OutProc   echo line: typing is refused
//   M1Proc .. M6Proc  message buttons: a right click opens the message
//             editor on the button's message; it never starts the message,
//             and the keyboard is back in the send box afterwards; each
//             button's tip says what it sends again (maindlg.h)
//
// Thread context: the main thread.
#pragma once

#include "platform/dialog.h"

// Installs the nine procedures on the main window's controls.
void subclassInputControls(Dialog *hwndDlg);

intptr_t WpmProc(Dialog *hwndDlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam);
intptr_t KeyProc(Dialog *hwndDlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam);
intptr_t OutProc(Dialog *hwndDlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam);
intptr_t M1Proc(Dialog *hwndDlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam);
intptr_t M2Proc(Dialog *hwndDlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam);
intptr_t M3Proc(Dialog *hwndDlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam);
intptr_t M4Proc(Dialog *hwndDlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam);
intptr_t M5Proc(Dialog *hwndDlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam);
intptr_t M6Proc(Dialog *hwndDlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam);
