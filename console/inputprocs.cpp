// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's input controls.
#include "inputprocs.h"

#include "maindlg.h"
#include "msgeditdlg.h"
#include "view.h"
#include "resources/dialogs.h"
#include "resources/ids.h"
#include "station/actions.h"
#include "station/applyconfig.h"
#include "station/appstate.h"
#include "station/config.h"

#include <iterator>
#include <string>

namespace {

// A right click on a message button opens the message editor on its message;
// the button never sees the press, so it does not start the message. When
// the editor closes the keyboard goes back to the send box, not to the
// button, where the next Space would send the message.
intptr_t messageButton(int number, Dialog *hwndDlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam)
{
    if (msg != DLG_RBUTTON)
        return dlg_callDefault(hwndDlg, id, msg, wParam, lParam);
    dlg_run(&dlgMsgEdit, hwndDlg, MsgEditDlgProc, number);
    mainDlg_showMessageTips();
    dlg_focus(g_hMainDlg, IDC_SEND);
    return 0;
}

} // namespace

intptr_t WpmProc(Dialog *hwndDlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam)
{
    if (msg != DLG_CHAR || wParam != DLG_CHAR_ENTER)
        return dlg_callDefault(hwndDlg, id, msg, wParam, lParam);
    const int newWpm = static_cast<int>(dlg_getUInt(g_hMainDlg, IDC_WPM));
    const int lowest = zarnf.zarnState.minwpm;
    const int highest = lowest + zarnf.zarnState.wpmrange;
    if (newWpm > highest || newWpm < lowest) {
        dlg_setUInt(g_hMainDlg, IDC_WPM, zarnf.zarnState.speed);
    } else {
        station_keepSpeed(static_cast<uint8_t>(newWpm));
        act_speed(static_cast<uint8_t>(newWpm));
    }
    dlg_focus(g_hMainDlg, IDC_SEND);
    return 0;
}

intptr_t KeyProc(Dialog *hwndDlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam)
{
    if (msg != DLG_CHAR)
        return dlg_callDefault(hwndDlg, id, msg, wParam, lParam);
    dlg_send(g_hMainDlg, DLG_CHAR, wParam, 0);
    return 0;
}

intptr_t OutProc(Dialog *hwndDlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam)
{
    if (msg != DLG_CHAR)
        return dlg_callDefault(hwndDlg, id, msg, wParam, lParam);
    return 0;
}

intptr_t M1Proc(Dialog *hwndDlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam) { return messageButton(1, hwndDlg, id, msg, wParam, lParam); }
intptr_t M2Proc(Dialog *hwndDlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam) { return messageButton(2, hwndDlg, id, msg, wParam, lParam); }
intptr_t M3Proc(Dialog *hwndDlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam) { return messageButton(3, hwndDlg, id, msg, wParam, lParam); }
intptr_t M4Proc(Dialog *hwndDlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam) { return messageButton(4, hwndDlg, id, msg, wParam, lParam); }
intptr_t M5Proc(Dialog *hwndDlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam) { return messageButton(5, hwndDlg, id, msg, wParam, lParam); }
intptr_t M6Proc(Dialog *hwndDlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam) { return messageButton(6, hwndDlg, id, msg, wParam, lParam); }

// initMainDialog calls this before it sets g_hMainDlg, so the controls must be reached through
// hwndDlg here.
void subclassInputControls(Dialog *hwndDlg)
{
    dlg_subclass(hwndDlg, IDC_ECHO, OutProc);
    dlg_subclass(hwndDlg, IDC_SEND, KeyProc);
    dlg_subclass(hwndDlg, IDC_WPM, WpmProc);
    dlg_subclass(hwndDlg, IDC_M1, M1Proc);
    dlg_subclass(hwndDlg, IDC_M2, M2Proc);
    dlg_subclass(hwndDlg, IDC_M3, M3Proc);
    dlg_subclass(hwndDlg, IDC_M4, M4Proc);
    dlg_subclass(hwndDlg, IDC_M5, M5Proc);
    dlg_subclass(hwndDlg, IDC_M6, M6Proc);
}
