// SPDX-License-Identifier: GPL-3.0-or-later
// The message editor: the stored text, the token buttons, Restore, Save and
// Cancel.
#include "msgeditdlg.h"

#include "resources/ids.h"
#include "station/applyconfig.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

int editMsg = 1; // the number of the message being edited, 1 to 6

// A button that inserts a token: its letter in brackets, with the argument
// box's number behind it in at least two digits for the three that take one.
struct TokenButton {
    int id;
    char letter;
    bool argument;
};
const TokenButton tokenButtons[] = {
    {IDC_MSG_SETPTT, 'P', false},   {IDC_MSG_CLEARPTT, 'N', false}, {IDC_MSG_MERGE, 'M', false},
    {IDC_MSG_CANCELWPM, 'X', false}, {IDC_MSG_SETWPM, 'S', true},   {IDC_MSG_SETKEY, 'K', true},
    {IDC_MSG_SETWAIT, 'W', true},
};

constexpr size_t MSG_TEXT_MAX = MSG_BUF_SIZE - 1; // characters kept, before the terminator

// The buffers of messages 1 to 6 in a record.
using MessageBuffer = char (StationConfig::*)[MSG_BUF_SIZE];
const MessageBuffer messageBuffers[] = {&StationConfig::msg1Buf, &StationConfig::msg2Buf, &StationConfig::msg3Buf,
                                        &StationConfig::msg4Buf, &StationConfig::msg5Buf, &StationConfig::msg6Buf};

std::string storedText()
{
    const char *msg = zarnf.*messageBuffers[editMsg - 1];
    return std::string(msg, strnlen(msg, MSG_BUF_SIZE));
}

// cfg with text as message number. Only the new text and its terminator are
// written; what lies behind them in the buffer stays.
StationConfig withMessage(const StationConfig &cfg, int number, const std::string &text)
{
    StationConfig next = cfg;
    char *msg = next.*messageBuffers[number - 1];
    const size_t n = std::min(text.size(), MSG_TEXT_MAX);
    std::memcpy(msg, text.data(), n);
    msg[n] = '\0';
    return next;
}

void openEditor(Dialog *hwndDlg, intptr_t number)
{
    editMsg = static_cast<int>(std::clamp<intptr_t>(number, 1, 6));
    dlg_editReplaceSel(hwndDlg, IDC_MSG_TEXT, storedText());
    char sbuf[16];
    std::snprintf(sbuf, sizeof sbuf, "Message %d", editMsg);
    dlg_setText(hwndDlg, IDC_MSG_TITLE, sbuf);
    dlg_focus(hwndDlg, IDC_MSG_SAVE);
}

// The token goes in place of the selection, or at the caret.
void insertToken(Dialog *hwndDlg, const TokenButton &b)
{
    char sbuf[16];
    if (b.argument)
        std::snprintf(sbuf, sizeof sbuf, "[%c%02u]", b.letter, dlg_getUInt(hwndDlg, IDC_MSG_ARG));
    else
        std::snprintf(sbuf, sizeof sbuf, "[%c]", b.letter);
    dlg_editReplaceSel(hwndDlg, IDC_MSG_TEXT, sbuf);
}

void restore(Dialog *hwndDlg)
{
    dlg_editSetSel(hwndDlg, IDC_MSG_TEXT, 0, DLG_SEL_END);
    dlg_editReplaceSel(hwndDlg, IDC_MSG_TEXT, storedText());
}

void save(Dialog *hwndDlg)
{
    station_applyConfig(withMessage(zarnf, editMsg, dlg_getText(hwndDlg, IDC_MSG_TEXT)), ConfigReach::SAVED);
    dlg_end(hwndDlg, 1);
}

intptr_t onCommand(Dialog *hwndDlg, int id)
{
    for (const TokenButton &b : tokenButtons) {
        if (b.id == id) {
            insertToken(hwndDlg, b);
            return 1;
        }
    }
    switch (id) {
    case IDC_MSG_RESTORE: restore(hwndDlg); return 1;
    case IDC_MSG_SAVE: save(hwndDlg); return 1;
    case IDC_MSG_CANCEL: dlg_end(hwndDlg, 1); return 1;
    case IDCANCEL: dlg_end(hwndDlg, 0); return 1; // Escape leaves as the close box does
    default: return 0;
    }
}

} // namespace

intptr_t MsgEditDlgProc(Dialog *hwndDlg, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case DLG_INIT:
        openEditor(hwndDlg, lParam);
        return 1;
    case DLG_COMMAND:
        return onCommand(hwndDlg, static_cast<int>(wParam & 0xFFFF));
    case DLG_CLOSE:
        dlg_end(hwndDlg, 0);
        return 1;
    default:
        return 0;
    }
}
