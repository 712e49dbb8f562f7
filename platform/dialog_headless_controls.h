// SPDX-License-Identifier: GPL-3.0-or-later
// The headless backend's controls, as the line protocol (and only it) sees
// them: the open dialogs, each control's state, and the lines the backend
// writes. dialog_headless.cpp keeps them; dialog_headless_protocol.cpp acts
// on them for the operator.
//
// Thread context: the main thread.
#pragma once

#include "dialog.h"

#include <string>
#include <vector>

struct HlControl {
    const CtlTemplate *t;
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::vector<std::string> entries; // list entries
    int selected = -1;                // list selection
    int selStart = 0, selEnd = 0;     // edit selection
};

// The topmost open dialog, which input lines address; nullptr when none is open.
Dialog *hl_topmost();
// The controls of an open dialog, in template order.
std::vector<HlControl> &hl_controls(Dialog *dlg);
// Control id of an open dialog, or nullptr when its template has none.
HlControl *hl_findControl(Dialog *dlg, int id);

// The item that the next pop-up menu picks: the operator's choice, given
// with the right click that opens it (0: the menu is dismissed).
void hl_pickInNextMenu(int item);
// Whether a pop-up menu opened since the last hl_pickInNextMenu.
bool hl_menuOpened();
// What another program copied: the text the clipboard holds from now on.
void hl_putOnClipboard(const std::string &text);
// The text the clipboard holds.
std::string hl_clipboardText();

// One output line, flushed at once; nothing while a journal is kept.
void hl_out(const std::string &line);
// One error line on standard error.
void hl_complain(const std::string &what);
