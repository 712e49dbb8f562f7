// SPDX-License-Identifier: GPL-3.0-or-later
// The connect log and the keyed characters in the send box.
#include "sendbox.h"

#include "appstate.h"
#include "journal.h"
#include "platform/dialog.h"
#include "resources/ids.h"

void connectLog(const std::string &text)
{
    dlg_editReplaceSel(g_hMainDlg, IDC_SEND, text);
    journal_log(text);
}

void appendToSendBox(uint8_t ch)
{
    Dialog *main = g_hMainDlg;
    dlg_editSetSel(main, IDC_SEND, DLG_SEL_END, DLG_SEL_END);
    dlg_editReplaceSel(main, IDC_SEND, charText(ch));
}

std::string charText(uint8_t ch) { return ch ? std::string(1, static_cast<char>(ch)) : std::string(); }
