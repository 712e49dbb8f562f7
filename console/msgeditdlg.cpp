// SPDX-License-Identifier: GPL-3.0-or-later
// The message editor: the stored text, the token buttons, Restore, Save and
// Cancel.
#include "msgeditdlg.h"

#include "inputprocs.h"
#include "resources/ids.h"
#include "station/config.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

char *msg = nullptr; // the buffer being edited; kept from one opening to the next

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

char *messageBuffer(int number)
{
    char *const buffers[] = {zarnf.msg1Buf, zarnf.msg2Buf, zarnf.msg3Buf, zarnf.msg4Buf, zarnf.msg5Buf, zarnf.msg6Buf};
    return buffers[std::clamp(number, 1, 6) - 1];
}

std::string storedText() { return std::string(msg, strnlen(msg, MSG_BUF_SIZE)); }

void openEditor(Dialog *hDlg)
{
    msg = messageBuffer(editMsg);
    dlg_editReplaceSel(hDlg, IDC_MSG_TEXT, storedText());
    char sbuf[16];
    std::snprintf(sbuf, sizeof sbuf, "Message %d", editMsg);
    dlg_setText(hDlg, IDC_MSG_TITLE, sbuf);
}

// The token goes in place of the selection, or at the caret.
void insertToken(Dialog *hDlg, const TokenButton &b)
{
    char sbuf[16];
    if (b.argument)
        std::snprintf(sbuf, sizeof sbuf, "[%c%02u]", b.letter, dlg_getUInt(hDlg, IDC_MSG_ARG));
    else
        std::snprintf(sbuf, sizeof sbuf, "[%c]", b.letter);
    dlg_editReplaceSel(hDlg, IDC_MSG_TEXT, sbuf);
}

void restore(Dialog *hDlg)
{
    dlg_editSetSel(hDlg, IDC_MSG_TEXT, 0, DLG_SEL_END);
    dlg_editReplaceSel(hDlg, IDC_MSG_TEXT, storedText());
}

// Only the new text and its terminator are written, under the lock a message
// run copies its text with.
void save(Dialog *hDlg)
{
    const std::string text = dlg_getText(hDlg, IDC_MSG_TEXT);
    const size_t n = std::min(text.size(), MSG_TEXT_MAX);
    {
        std::lock_guard<std::mutex> g(g_msgTextLock);
        std::memcpy(msg, text.data(), n);
        msg[n] = '\0';
    }
    saveState();
    dlg_end(hDlg, 1);
}

intptr_t onCommand(Dialog *hDlg, int id)
{
    for (const TokenButton &b : tokenButtons) {
        if (b.id == id) {
            insertToken(hDlg, b);
            return 1;
        }
    }
    switch (id) {
    case IDC_MSG_RESTORE: restore(hDlg); return 1;
    case IDC_MSG_SAVE: save(hDlg); return 1;
    case IDC_MSG_CANCEL: dlg_end(hDlg, 1); return 1;
    default: return 0;
    }
}

} // namespace

intptr_t MsgEditDlgProc(Dialog *hDlg, unsigned message, uintptr_t wParam, intptr_t)
{
    switch (message) {
    case DLG_INIT:
        openEditor(hDlg);
        return 1;
    case DLG_COMMAND:
        return onCommand(hDlg, static_cast<int>(wParam & 0xFFFF));
    case DLG_CLOSE:
        dlg_end(hDlg, 0);
        return 1;
    default:
        return 0;
    }
}
