// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog layer's front end: argument checks, the move onto the main
// thread, and what both backends share.
#include "dialog_backend.h"
#include "mainthread.h"

#include <algorithm>
#include <set>

namespace {

const DlgBackend *be = nullptr;  // installed once at start-up
std::set<const Dialog *> live;   // dialogs between create and destroy; main thread only

// Runs fn on the main thread when dlg is a live dialog with control id
// (id 0: the dialog itself).
template <typename Fn> void onControl(Dialog *dlg, int id, Fn fn)
{
    mt_call([&] {
        if (be && live.count(dlg) && (id == 0 || dlg_control(dlg, id)))
            fn();
    });
}

// A bounded edit that has grown past its most drops its oldest text.
void keepTail(Dialog *dlg, int id)
{
    const unsigned style = dlg_control(dlg, id)->style;
    if (!(style & CS_BOUNDED))
        return;
    const DlgTail tail = dlg_tail(style);
    if (be->textLength(dlg, id) <= tail.most)
        return;
    const std::string text = be->getText(dlg, id);
    size_t cut = text.size() - static_cast<size_t>(tail.keep);
    if (text[cut - 1] == '\r' && text[cut] == '\n')
        ++cut;
    be->editDropFront(dlg, id, static_cast<int>(cut));
}

// Enter keeps to a multi-line edit that wants it; anywhere else it is the
// dialog's Enter.
bool keepsEnter(const CtlTemplate &c) { return (c.style & CS_MULTILINE) && (c.style & CS_WANTRETURN); }

// A list box's edit field shows its entry; the operator types no text there.
bool takesText(CtlKind kind) { return kind == CTL_EDIT; }

// Whether the two bytes before position at of an edit are a line break.
bool lineBreakBefore(Dialog *dlg, int id, int at)
{
    return at >= 2 && be->getText(dlg, id).compare(static_cast<size_t>(at - 2), 2, "\r\n") == 0;
}

// Backspace: the selection goes, or else what is before the caret.
void eraseBackwards(Dialog *dlg, int id)
{
    int start, end;
    be->editGetSel(dlg, id, &start, &end);
    if (start == end) {
        if (start == 0)
            return;
        start -= lineBreakBefore(dlg, id, start) ? 2 : 1;
        be->editSetSel(dlg, id, start, end);
    }
    be->editTyped(dlg, id, "");
}

// The text that typed character ch puts in place of the selection of edit
// c, or false when the edit takes no such character.
bool typedText(const CtlTemplate &c, int ch, std::string *text)
{
    if (ch == DLG_CHAR_ENTER) {
        *text = "\r\n";
        return c.style & CS_MULTILINE;
    }
    if (ch < 0x20 || ch == DLG_CHAR_DELETE || ((c.style & CS_NUMBER) && (ch < '0' || ch > '9')))
        return false;
    *text = std::string(1, static_cast<char>(ch));
    return true;
}

// What an edit box does with a typed character (dialog.h, typing).
void editByTyping(Dialog *dlg, int id, int ch)
{
    const CtlTemplate &c = *dlg_control(dlg, id);
    std::string text;
    if (!takesText(c.kind))
        return;
    if (ch == DLG_CHAR_BACKSPACE)
        eraseBackwards(dlg, id);
    else if (typedText(c, ch, &text))
        be->editTyped(dlg, id, text);
    keepTail(dlg, id);
}

// The control's own handling of a typed character, after Enter had its turn
// at the dialog. Enter presses a push button.
void defaultChar(Dialog *dlg, int id, int ch)
{
    if (ch == DLG_CHAR_ENTER && dlg_control(dlg, id)->kind == CTL_BUTTON) {
        dlg->proc(dlg, DLG_COMMAND, static_cast<uintptr_t>(id), 0);
        return;
    }
    if (ch == DLG_CHAR_ENTER && !keepsEnter(*dlg_control(dlg, id)))
        if (dlg_deliverDialogKey(dlg, ch))
            return;
    editByTyping(dlg, id, ch);
}

} // namespace

void dlg_setBackend(const DlgBackend *backend) { be = backend; }

const CtlTemplate *dlg_control(const Dialog *dlg, int id)
{
    for (int i = 0; i < dlg->tpl->count; ++i)
        if (dlg->tpl->controls[i].id == id)
            return &dlg->tpl->controls[i];
    return nullptr;
}

int dlg_run(const DlgTemplate *tpl, Dialog *owner, DlgProc proc, intptr_t initParam)
{
    int result = 0;
    mt_call([&] {
        if (!be)
            return;
        Dialog d;
        d.tpl = tpl;
        d.proc = proc;
        d.owner = owner;
        live.insert(&d);
        be->create(&d);
        proc(&d, DLG_INIT, 0, initParam);
        if (!d.ended) {
            be->show(&d);
            be->runUntilEnded(&d);
        }
        live.erase(&d);
        be->destroy(&d);
        result = d.result;
    });
    return result;
}

void dlg_end(Dialog *dlg, int result)
{
    onControl(dlg, 0, [&] {
        if (dlg->ended)
            return;
        dlg->ended = true;
        dlg->result = result;
        be->ended(dlg);
    });
}

int dlg_templateId(const Dialog *dlg) { return dlg->tpl->id; }

intptr_t dlg_send(Dialog *dlg, unsigned msg, uintptr_t wParam, intptr_t lParam)
{
    intptr_t r = 0;
    onControl(dlg, 0, [&] { r = dlg->proc(dlg, msg, wParam, lParam); });
    return r;
}

void dlg_subclass(Dialog *dlg, int id, CtlProc proc)
{
    onControl(dlg, id, [&] { dlg->ctlProcs[id] = proc; });
}

intptr_t dlg_callDefault(Dialog *dlg, int id, unsigned msg, uintptr_t wParam, intptr_t)
{
    onControl(dlg, id, [&] {
        if (msg == DLG_CHAR)
            defaultChar(dlg, id, static_cast<int>(wParam & 0xFF));
    });
    return 0;
}

// Escape is the dialog's before any control sees it, as a dialog manager
// takes it before it becomes a character.
void dlg_deliverChar(Dialog *dlg, int id, int ch)
{
    ch &= 0xFF;
    if (dlg->ended)
        return;
    if (ch == DLG_CHAR_ESCAPE) {
        dlg_deliverDialogKey(dlg, ch);
        return;
    }
    auto it = dlg->ctlProcs.find(id);
    if (it != dlg->ctlProcs.end())
        it->second(dlg, id, DLG_CHAR, static_cast<uintptr_t>(ch), 0);
    else
        defaultChar(dlg, id, ch);
}

// A line break arrives once, however it is written.
void dlg_deliverPaste(Dialog *dlg, int id, const std::string &text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        int ch = static_cast<unsigned char>(text[i]);
        if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (ch == '\r' || ch == '\n' || ch == '\t')
            ch = ' ';
        if (ch < 0x20 || ch == DLG_CHAR_DELETE)
            continue;
        dlg_deliverChar(dlg, id, ch);
    }
}

bool dlg_deliverDialogKey(Dialog *dlg, int ch)
{
    const int command = ch == DLG_CHAR_ENTER ? IDOK : ch == DLG_CHAR_ESCAPE ? IDCANCEL : 0;
    if (dlg->ended || command == 0 || (command == IDOK && !dlg_control(dlg, IDOK)))
        return false;
    dlg->proc(dlg, DLG_COMMAND, static_cast<uintptr_t>(command), 0);
    return true;
}

void dlg_deliverRButton(Dialog *dlg, int id)
{
    if (dlg->ended)
        return;
    if (id == 0) {
        dlg->proc(dlg, DLG_RBUTTON, 0, 0);
        return;
    }
    auto it = dlg->ctlProcs.find(id);
    if (it != dlg->ctlProcs.end())
        it->second(dlg, id, DLG_RBUTTON, 0, 0);
}

bool dlg_deliverKey(Dialog *dlg, unsigned key)
{
    return !dlg->ended && dlg->proc(dlg, DLG_KEY, key, 0) != 0;
}

void dlg_setText(Dialog *dlg, int id, const std::string &text)
{
    onControl(dlg, id, [&] {
        be->setText(dlg, id, text);
        keepTail(dlg, id);
    });
}

std::string dlg_getText(Dialog *dlg, int id)
{
    std::string text;
    onControl(dlg, id, [&] { text = be->getText(dlg, id); });
    return text;
}

void dlg_setUInt(Dialog *dlg, int id, unsigned value) { dlg_setText(dlg, id, std::to_string(value)); }

unsigned dlg_getUInt(Dialog *dlg, int id)
{
    const std::string text = dlg_getText(dlg, id);
    size_t b = text.find_first_not_of(' ');
    size_t e = text.find_last_not_of(' ');
    if (b == std::string::npos)
        return 0;
    unsigned long long v = 0;
    for (size_t i = b; i <= e; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        v = v * 10 + static_cast<unsigned>(text[i] - '0');
        if (v > 0xFFFFFFFFull)
            return 0;
    }
    return static_cast<unsigned>(v);
}

void dlg_enable(Dialog *dlg, int id, bool on)
{
    onControl(dlg, id, [&] { be->enable(dlg, id, on); });
}

bool dlg_isEnabled(Dialog *dlg, int id)
{
    bool on = false;
    onControl(dlg, id, [&] { on = be->isEnabled(dlg, id); });
    return on;
}

void dlg_check(Dialog *dlg, int id, bool on)
{
    onControl(dlg, id, [&] { be->check(dlg, id, on); });
}

bool dlg_isChecked(Dialog *dlg, int id)
{
    bool on = false;
    onControl(dlg, id, [&] { on = be->isChecked(dlg, id); });
    return on;
}

void dlg_listAdd(Dialog *dlg, int id, const std::string &entry)
{
    onControl(dlg, id, [&] { be->listAdd(dlg, id, entry); });
}

void dlg_listSelect(Dialog *dlg, int id, int index)
{
    onControl(dlg, id, [&] {
        if (index < 0 || index >= be->listCount(dlg, id))
            index = -1;
        be->listSelect(dlg, id, index);
    });
}

int dlg_listSelection(Dialog *dlg, int id)
{
    int index = -1;
    onControl(dlg, id, [&] { index = be->listSelection(dlg, id); });
    return index;
}

void dlg_focus(Dialog *dlg, int id)
{
    onControl(dlg, id, [&] { be->focus(dlg, id); });
}

void dlg_editSetSel(Dialog *dlg, int id, int start, int end)
{
    onControl(dlg, id, [&] {
        const int len = be->textLength(dlg, id);
        int a = std::clamp(start, 0, len);
        int b = std::clamp(end, 0, len);
        be->editSetSel(dlg, id, std::min(a, b), std::max(a, b));
    });
}

void dlg_editGetSel(Dialog *dlg, int id, int *start, int *end)
{
    int a = 0, b = 0;
    onControl(dlg, id, [&] { be->editGetSel(dlg, id, &a, &b); });
    if (start)
        *start = a;
    if (end)
        *end = b;
}

void dlg_editReplaceSel(Dialog *dlg, int id, const std::string &text)
{
    onControl(dlg, id, [&] {
        be->editReplaceSel(dlg, id, text);
        keepTail(dlg, id);
    });
}

void dlg_setTimer(Dialog *dlg, int timerId, int periodMs)
{
    onControl(dlg, 0, [&] { be->setTimer(dlg, timerId, periodMs); });
}

void dlg_watchSocket(Dialog *dlg, int fd, unsigned events)
{
    if (fd < 0)
        return;
    // A dialog that has ended watches nothing any more.
    onControl(dlg, 0, [&] { be->watchSocket(dlg, fd, dlg->ended ? 0 : events & (DLG_SOCK_READ | DLG_SOCK_WRITE)); });
}

void dlg_showRoundTrip(Dialog *dlg, int id, double ms)
{
    onControl(dlg, id, [&] { be->showRoundTrip(dlg, id, ms); });
}

void dlg_setTip(Dialog *dlg, int id, const std::string &tip)
{
    onControl(dlg, id, [&] { be->setTip(dlg, id, tip); });
}

void dlg_setArrowRange(Dialog *dlg, int id, int lowest, int highest)
{
    onControl(dlg, id, [&] { dlg->arrowRanges[id] = Dialog::Range{std::min(lowest, highest), std::max(lowest, highest)}; });
}

void dlg_setCaption(Dialog *dlg, const std::string &caption)
{
    onControl(dlg, 0, [&] { be->setCaption(dlg, caption); });
}

bool dlg_getPlace(Dialog *dlg, DlgPlace *place)
{
    bool known = false;
    onControl(dlg, 0, [&] { known = be->getPlace(dlg, place); });
    return known;
}

void dlg_setPlace(Dialog *dlg, const DlgPlace &place)
{
    onControl(dlg, 0, [&] { be->setPlace(dlg, place); });
}

int dlg_messageBox(Dialog *owner, const std::string &text, const std::string &caption, unsigned style)
{
    int r = IDOK;
    mt_call([&] {
        if (be)
            r = be->messageBox(live.count(owner) ? owner : nullptr, text, caption, style);
    });
    return r;
}

bool dlg_openHelp(const std::string &path)
{
    bool ok = false;
    mt_call([&] {
        if (be)
            ok = be->openHelp(path);
    });
    return ok;
}

int dlg_popupMenu(Dialog *dlg, const DlgMenuItem *items, int count)
{
    int picked = 0;
    if (count > 0)
        onControl(dlg, 0, [&] { picked = be->popupMenu(dlg, items, count); });
    return picked;
}

void dlg_setClipboardText(const std::string &text)
{
    mt_call([&] {
        if (be)
            be->setClipboardText(text);
    });
}

std::string dlg_clipboardText()
{
    std::string text;
    mt_call([&] {
        if (be)
            text = be->clipboardText();
    });
    return text;
}
