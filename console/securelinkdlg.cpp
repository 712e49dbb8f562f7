// SPDX-License-Identifier: GPL-3.0-or-later
// The secure link dialog: making, copying, pasting, adding and removing the
// keys of link.keys.
#include "securelinkdlg.h"

#include "link/linkkeys.h"
#include "platform/paths.h"
#include "resources/ids.h"

#include <vector>

namespace {

const char caption[] = "Secure link";

void refuse(Dialog *hwndDlg, const std::string &why) { dlg_messageBox(hwndDlg, why, caption, MB_OK | MB_ICONEXCLAMATION); }

// The names in link.keys, or why there are none.
void showKeys(Dialog *hwndDlg)
{
    LinkKeys keys;
    std::vector<KeysProblem> problems;
    std::string error;
    std::string names;
    if (!keys_load(paths_linkKeys(), &keys, &problems, &error))
        names = error;
    else if (!keys.inUse)
        names = "none: the link is plain";
    for (const LinkKey &k : keys.keys)
        names += (names.empty() ? "" : ", ") + k.name;
    dlg_setText(hwndDlg, IDC_SEC_KEYS, names);
}

// Adds key to link.keys and says so; false with a message box when the
// file does not take it.
bool addKey(Dialog *hwndDlg, const LinkKey &key)
{
    std::string error;
    if (!keys_append(paths_linkKeys(), key, &error)) {
        refuse(hwndDlg, error);
        return false;
    }
    showKeys(hwndDlg);
    return true;
}

void makeKey(Dialog *hwndDlg)
{
    LinkKey key;
    std::string error;
    if (!keys_make(dlg_getText(hwndDlg, IDC_SEC_NAME), &key, &error)) {
        refuse(hwndDlg, error);
        return;
    }
    if (!addKey(hwndDlg, key))
        return;
    dlg_setText(hwndDlg, IDC_SEC_LINE, keys_line(key));
    dlg_setText(hwndDlg, IDC_SEC_RESULT, "Made the key " + key.name + ": copy its line to the other station.");
}

void copyLine(Dialog *hwndDlg)
{
    const std::string line = dlg_getText(hwndDlg, IDC_SEC_LINE);
    if (line.empty()) {
        refuse(hwndDlg, "There is no key line to copy: make a key first.");
        return;
    }
    dlg_setClipboardText(line);
    dlg_setText(hwndDlg, IDC_SEC_RESULT, "Copied the key line.");
}

// A line copied from elsewhere often brings blanks or a line break along.
std::string trimmed(const std::string &text)
{
    const char *blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

void pasteLine(Dialog *hwndDlg)
{
    const std::string line = trimmed(dlg_clipboardText());
    if (line.empty()) {
        refuse(hwndDlg, "The clipboard holds no text.");
        return;
    }
    dlg_setText(hwndDlg, IDC_SEC_LINE, line);
    dlg_setText(hwndDlg, IDC_SEC_RESULT, "Pasted: Add key keeps it.");
}

// The key named in the Name box goes from link.keys.
void removeKey(Dialog *hwndDlg)
{
    const std::string name = dlg_getText(hwndDlg, IDC_SEC_NAME);
    std::string error;
    if (!keys_remove(paths_linkKeys(), name, &error)) {
        refuse(hwndDlg, error);
        return;
    }
    showKeys(hwndDlg);
    dlg_setText(hwndDlg, IDC_SEC_RESULT, "Removed the key " + name + ".");
}

// Enter in the Name box makes the key, as "Make key" does.
intptr_t NameProc(Dialog *hwndDlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam)
{
    if (msg != DLG_CHAR || wParam != DLG_CHAR_ENTER)
        return dlg_callDefault(hwndDlg, id, msg, wParam, lParam);
    makeKey(hwndDlg);
    return 0;
}

// The box must hold one key line and nothing else.
void addLine(Dialog *hwndDlg)
{
    LinkKeys keys;
    std::vector<KeysProblem> problems;
    keys_parse(trimmed(dlg_getText(hwndDlg, IDC_SEC_LINE)), &keys, &problems);
    if (!problems.empty() || keys.keys.size() != 1) {
        refuse(hwndDlg, "A key line is a name, a blank and the key's 64 hexadecimal digits.");
        return;
    }
    if (addKey(hwndDlg, keys.keys.front()))
        dlg_setText(hwndDlg, IDC_SEC_RESULT, "Added the key " + keys.keys.front().name + ".");
}

} // namespace

intptr_t SecureLinkDlgProc(Dialog *hwndDlg, unsigned message, uintptr_t wParam, intptr_t)
{
    switch (message) {
    case DLG_INIT:
        showKeys(hwndDlg);
        dlg_subclass(hwndDlg, IDC_SEC_NAME, NameProc);
        dlg_focus(hwndDlg, IDC_SEC_NAME);
        return 1;
    case DLG_CLOSE:
        dlg_end(hwndDlg, 0);
        return 1;
    case DLG_COMMAND:
        switch (wParam) {
        case IDC_SEC_MAKE: makeKey(hwndDlg); return 1;
        case IDC_SEC_REMOVE: removeKey(hwndDlg); return 1;
        case IDC_SEC_COPY: copyLine(hwndDlg); return 1;
        case IDC_SEC_PASTE: pasteLine(hwndDlg); return 1;
        case IDC_SEC_ADD: addLine(hwndDlg); return 1;
        case IDC_SEC_CLOSE:
        case IDCANCEL: dlg_end(hwndDlg, 0); return 1;
        default: return 0;
        }
    default:
        return 0;
    }
}
