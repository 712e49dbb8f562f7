// SPDX-License-Identifier: GPL-3.0-or-later
// What a backend of the dialog layer provides, and the dialog record it shares
// with the layer's front end (platform/dialog.cpp).
//
// The front end checks arguments, moves every call onto the main thread and
// keeps what both backends share (the template, the procedures, the end
// state); a backend shows the controls and turns user input into messages.
// Every backend function runs on the main thread, and is only called for a
// dialog between create() and destroy(); control functions get an id that
// exists in the dialog's template.
#pragma once

#include "dialog.h"

#include <map>
#include <string>

struct Dialog {
    const DlgTemplate *tpl;
    DlgProc proc;
    Dialog *owner;
    std::map<int, CtlProc> ctlProcs; // subclassed controls
    struct Range {
        int lowest, highest;
    };
    std::map<int, Range> arrowRanges; // dlg_setArrowRange's limits, by scroll bar
    bool ended = false;
    int result = 0;
    void *impl = nullptr;            // the backend's own record
};

struct DlgBackend {
    void (*create)(Dialog *dlg);            // make the controls from the template
    void (*show)(Dialog *dlg);              // show it; DLG_INIT has been handled
    void (*runUntilEnded)(Dialog *dlg);     // handle events until dlg->ended
    void (*ended)(Dialog *dlg);             // dlg->ended was just set: its watches end
    void (*destroy)(Dialog *dlg);

    void (*setText)(Dialog *dlg, int id, const std::string &text);
    std::string (*getText)(Dialog *dlg, int id);
    int (*textLength)(Dialog *dlg, int id); // bytes in the control's text, without reading it
    void (*enable)(Dialog *dlg, int id, bool on);
    bool (*isEnabled)(Dialog *dlg, int id);
    void (*check)(Dialog *dlg, int id, bool on);
    bool (*isChecked)(Dialog *dlg, int id);
    void (*listAdd)(Dialog *dlg, int id, const std::string &entry);
    void (*listSelect)(Dialog *dlg, int id, int index); // index valid, or -1
    int (*listSelection)(Dialog *dlg, int id);
    int (*listCount)(Dialog *dlg, int id);
    void (*focus)(Dialog *dlg, int id);
    // Selection as positions 0 <= start <= end <= length of the text.
    void (*editSetSel)(Dialog *dlg, int id, int start, int end);
    void (*editGetSel)(Dialog *dlg, int id, int *start, int *end);
    void (*editReplaceSel)(Dialog *dlg, int id, const std::string &text);
    // Drops the first count bytes of an edit's text (0 < count < length); the
    // selection moves with its text, to 0 where its text went.
    void (*editDropFront)(Dialog *dlg, int id, int count);
    // Replaces the selection of an edit by text as the operator's typing
    // does, with the caret behind it: a change the program did not make.
    void (*editTyped)(Dialog *dlg, int id, const std::string &text);
    void (*setTimer)(Dialog *dlg, int timerId, int periodMs);
    void (*watchSocket)(Dialog *dlg, int fd, unsigned events); // fd >= 0; events 0: the watch ends
    void (*showRoundTrip)(Dialog *dlg, int id, double ms);
    void (*setTip)(Dialog *dlg, int id, const std::string &tip);
    void (*setCaption)(Dialog *dlg, const std::string &caption);
    bool (*getPlace)(Dialog *dlg, DlgPlace *place);
    void (*setPlace)(Dialog *dlg, const DlgPlace &place);
    int (*messageBox)(Dialog *owner, const std::string &text, const std::string &caption, unsigned style);
    bool (*openHelp)(const std::string &path);
    int (*popupMenu)(Dialog *dlg, const DlgMenuItem *items, int count); // count > 0
    void (*setClipboardText)(const std::string &text);
    std::string (*clipboardText)();
};

void dlg_setBackend(const DlgBackend *backend);

// For backends: looks up a control of the dialog's template, or nullptr.
const CtlTemplate *dlg_control(const Dialog *dlg, int id);
// For backends, the operator's input. Nothing reaches a dialog that has ended.
//
// A character typed into control id (the low 8 bits of ch count), through
// the control's procedure when it has one, else edited as dialog.h says;
// Escape goes to the dialog.
void dlg_deliverChar(Dialog *dlg, int id, int ch);
// Text the operator pasted into control id (Latin-1 bytes), as typing
// (dialog.h, pasting).
void dlg_deliverPaste(Dialog *dlg, int id, const std::string &text);
// Enter or Escape that no control took, as the dialog's command (dialog.h);
// false for an Enter that the dialog has no control IDOK for.
bool dlg_deliverDialogKey(Dialog *dlg, int ch);
// A right-button press on control id (0: the surface).
void dlg_deliverRButton(Dialog *dlg, int id);
// A key of the dialog's (DLG_KEY_*) pressed: true when its procedure took it.
bool dlg_deliverKey(Dialog *dlg, unsigned key);
