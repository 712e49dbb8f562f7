// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's input controls.
#include "inputprocs.h"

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

// The message buttons M1 to M6 and the messages they send.
struct MessageButton {
    int id;
    const char *text;
};
const MessageButton messageButtons[] = {
    {IDC_M1, zarnf.msg1Buf}, {IDC_M2, zarnf.msg2Buf}, {IDC_M3, zarnf.msg3Buf},
    {IDC_M4, zarnf.msg4Buf}, {IDC_M5, zarnf.msg5Buf}, {IDC_M6, zarnf.msg6Buf},
};

// A message button's tip says what it sends: the stored text as it is
// keyed, Tab and line breaks as spaces, other non-printing bytes left out.
std::string messageTip(const char *msg)
{
    std::string text;
    for (const char *p = msg; p < msg + MSG_BUF_SIZE && *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '\t' || c == '\r' || c == '\n')
            text += ' ';
        else if (c >= 0x20 && c != 0x7F)
            text += static_cast<char>(c);
    }
    return text.empty() ? "No message stored; the right button edits it" : "Sends: " + text;
}

void showMessageTip(Dialog *dlg, int number)
{
    const MessageButton &b = messageButtons[number - 1];
    dlg_setTip(dlg, b.id, messageTip(b.text));
}

// A right click on a message button opens the message editor on its message;
// the button never sees the press, so it does not start the message.
intptr_t messageButton(int number, Dialog *dlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam)
{
    if (msg != DLG_RBUTTON)
        return dlg_callDefault(dlg, id, msg, wParam, lParam);
    dlg_run(&dlgMsgEdit, dlg, MsgEditDlgProc, number);
    showMessageTip(dlg, number);
    return 0;
}

} // namespace

void showMessageTips(Dialog *hwndDlg)
{
    for (int number = 1; number <= static_cast<int>(std::size(messageButtons)); ++number)
        showMessageTip(hwndDlg, number);
}

intptr_t WpmProc(Dialog *dlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam)
{
    if (msg != DLG_CHAR || wParam != DLG_CHAR_ENTER)
        return dlg_callDefault(dlg, id, msg, wParam, lParam);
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

intptr_t KeyProc(Dialog *dlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam)
{
    if (msg != DLG_CHAR)
        return dlg_callDefault(dlg, id, msg, wParam, lParam);
    dlg_send(g_hMainDlg, DLG_CHAR, wParam, 0);
    return 0;
}

intptr_t OutProc(Dialog *dlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam)
{
    if (msg != DLG_CHAR)
        return dlg_callDefault(dlg, id, msg, wParam, lParam);
    return 0;
}

intptr_t M1Proc(Dialog *dlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam) { return messageButton(1, dlg, id, msg, wParam, lParam); }
intptr_t M2Proc(Dialog *dlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam) { return messageButton(2, dlg, id, msg, wParam, lParam); }
intptr_t M3Proc(Dialog *dlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam) { return messageButton(3, dlg, id, msg, wParam, lParam); }
intptr_t M4Proc(Dialog *dlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam) { return messageButton(4, dlg, id, msg, wParam, lParam); }
intptr_t M5Proc(Dialog *dlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam) { return messageButton(5, dlg, id, msg, wParam, lParam); }
intptr_t M6Proc(Dialog *dlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam) { return messageButton(6, dlg, id, msg, wParam, lParam); }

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
