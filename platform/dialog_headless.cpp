// SPDX-License-Identifier: GPL-3.0-or-later
// The headless backend's function table: every dialog's controls as plain
// state, and each change the program makes shown as an output line.
#include "dialog_headless.h"

#include "dialog_backend.h"
#include "dialog_headless_controls.h"
#include "dialog_headless_input.h"
#include "dialog_headless_loop.h"
#include "mainthread.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <utility>

namespace {

// Hangs from Dialog::impl between hlCreate and hlDestroy. Nothing here adds or removes controls
// once hlCreate has filled the vector, so references from ctl() and pointers from hl_findControl
// hold until the dialog is destroyed.
struct HlDialog {
    std::vector<HlControl> ctls;
};

// A dialog leaves in hlDestroy, not in hlEnded, so one that has ended but is not yet destroyed can
// still be topmost.
std::vector<Dialog *> stack; // open dialogs, topmost last
// Set when the station keeps a journal: no output lines then.
void (*journalEvent)(const std::string &) = nullptr;
int menuPick = 0;        // what the next pop-up menu picks
bool menuOpened = false; // a menu opened since menuPick was set
std::string clipboard;

// Linear scan: of two controls sharing an id, the first in template order is found. The fallback
// needs a template with at least one control; an id that may be unknown goes through
// hl_findControl instead.
HlControl &ctl(Dialog *dlg, int id)
{
    std::vector<HlControl> &ctls = hl_controls(dlg);
    for (HlControl &c : ctls)
        if (c.t->id == id)
            return c;
    return ctls.front(); // the front end passes ids of the template only
}

// Ends in a space so that callers append the value directly: event "check", dialog 100, control 5
// gives "check 100 5 ", then "1" or "0".
std::string prefix(const char *event, Dialog *dlg, int id)
{
    return std::string(event) + " " + std::to_string(dlg_templateId(dlg)) + " " + std::to_string(id) + " ";
}

void showText(Dialog *dlg, const HlControl &c) { hl_out(prefix("text", dlg, c.t->id) + headless_escape(c.text)); }

void hlCreate(Dialog *dlg)
{
    auto *d = new HlDialog;
    for (int i = 0; i < dlg->tpl->count; ++i) {
        HlControl c;
        // Points into the template rather than copying it, so the template must outlive the
        // dialog.
        c.t = &dlg->tpl->controls[i];
        // A std::string must not be built from a null pointer, so a control without text starts
        // empty.
        c.text = c.t->text ? c.t->text : "";
        d->ctls.push_back(c);
    }
    dlg->impl = d;
    stack.push_back(dlg);
    hl_out("open " + std::to_string(dlg_templateId(dlg)));
    for (const HlControl &c : d->ctls)
        showText(dlg, c);
}

void hlShow(Dialog *) {}

// Needs dlg->result already set, as the line prints it. The controls stay readable until
// hlDestroy, and the timers last until then too.
void hlEnded(Dialog *dlg)
{
    hlloop_endWatches(dlg);
    hl_out("end " + std::to_string(dlg_templateId(dlg)) + " " + std::to_string(dlg->result));
}

void hlDestroy(Dialog *dlg)
{
    // Timers hold the bare Dialog pointer and fireTimers calls through it, so they must go before
    // the dialog does.
    hlloop_endTimers(dlg);
    // Erases by value, so dialogs need not be destroyed in the reverse order of opening.
    std::erase(stack, dlg);
    // impl is a void pointer; the cast is what lets delete run the destructor that frees the
    // controls.
    delete static_cast<HlDialog *>(dlg->impl);
    dlg->impl = nullptr;
}

void hlSetText(Dialog *dlg, int id, const std::string &text)
{
    HlControl &c = ctl(dlg, id);
    c.text = text;
    // The old positions may lie past the end of a shorter text, where the next replaceSel would
    // make std::string::replace throw.
    c.selStart = c.selEnd = 0;
    showText(dlg, c);
}

std::string hlGetText(Dialog *dlg, int id) { return ctl(dlg, id).text; }

int hlTextLength(Dialog *dlg, int id) { return static_cast<int>(ctl(dlg, id).text.size()); }

void hlEnable(Dialog *dlg, int id, bool on)
{
    ctl(dlg, id).enabled = on;
    hl_out(prefix("enable", dlg, id) + (on ? "1" : "0"));
}

bool hlIsEnabled(Dialog *dlg, int id) { return ctl(dlg, id).enabled; }

void hlCheck(Dialog *dlg, int id, bool on)
{
    ctl(dlg, id).checked = on;
    hl_out(prefix("check", dlg, id) + (on ? "1" : "0"));
}

bool hlIsChecked(Dialog *dlg, int id) { return ctl(dlg, id).checked; }

void hlListAdd(Dialog *dlg, int id, const std::string &entry)
{
    HlControl &c = ctl(dlg, id);
    // Printed before the push, so the size is the new entry's own index: the first entry shows as
    // 0.
    hl_out(prefix("entry", dlg, id) + std::to_string(c.entries.size()) + " " + headless_escape(entry));
    c.entries.push_back(entry);
}

void hlListSelect(Dialog *dlg, int id, int index)
{
    HlControl &c = ctl(dlg, id);
    c.selected = index;
    // The text mirrors the chosen entry, so hlGetText on a list returns its selection; -1 empties
    // it.
    c.text = index >= 0 ? c.entries[static_cast<size_t>(index)] : "";
    hl_out(prefix("select", dlg, id) + std::to_string(index));
}

int hlListSelection(Dialog *dlg, int id) { return ctl(dlg, id).selected; }

int hlListCount(Dialog *dlg, int id) { return static_cast<int>(ctl(dlg, id).entries.size()); }

// No focus is kept, since input commands name their control by id.
void hlFocus(Dialog *, int) {}

void hlEditSetSel(Dialog *dlg, int id, int start, int end)
{
    HlControl &c = ctl(dlg, id);
    c.selStart = start;
    c.selEnd = end;
}

void hlEditGetSel(Dialog *dlg, int id, int *start, int *end)
{
    *start = ctl(dlg, id).selStart;
    *end = ctl(dlg, id).selEnd;
}

// Replaces the selection of c by text and puts the caret behind it.
void replaceSel(HlControl &c, const std::string &text)
{
    // Relies on 0 <= selStart <= selEnd <= length. With "abcdef", selection 2 to 4 and text "XYZ",
    // the result is "abXYZef" and the caret lands at 5.
    c.text.replace(static_cast<size_t>(c.selStart), static_cast<size_t>(c.selEnd - c.selStart), text);
    c.selStart = c.selEnd = c.selStart + static_cast<int>(text.size());
}

// Text that a bounded edit gets at its end shows as just that text: a box
// that fills for hours costs the same per character. Any other change shows
// the whole text.
void hlEditReplaceSel(Dialog *dlg, int id, const std::string &text)
{
    HlControl &c = ctl(dlg, id);
    // Must be worked out before replaceSel, which changes both the selection and the length
    // compared here.
    const bool appends = (c.t->style & CS_BOUNDED) && c.selStart == c.selEnd && c.selEnd == static_cast<int>(c.text.size());
    replaceSel(c, text);
    if (appends)
        hl_out(prefix("append", dlg, id) + headless_escape(text));
    else
        showText(dlg, c);
}

void hlEditDropFront(Dialog *dlg, int id, int count)
{
    HlControl &c = ctl(dlg, id);
    c.text.erase(0, static_cast<size_t>(count));
    // Clamping both ends keeps start <= end: dropping 4 bytes turns a selection of 2 to 9 into 0
    // to 5.
    c.selStart = std::max(0, c.selStart - count);
    c.selEnd = std::max(0, c.selEnd - count);
    showText(dlg, c);
}

// The operator's typing shows no line: the program did not make it.
void hlEditTyped(Dialog *dlg, int id, const std::string &text) { replaceSel(ctl(dlg, id), text); }

void hlSetTip(Dialog *dlg, int id, const std::string &tip) { hl_out(prefix("tip", dlg, id) + headless_escape(tip)); }

void hlShowRoundTrip(Dialog *, int, double ms)
{
    char text[std::numeric_limits<double>::max_exponent10 + 8]; // sign, every digit, point, two decimals
    // to_chars writes no terminating NUL, so the string is built up to r.ptr. It also ignores the
    // locale, which keeps the decimal mark a point.
    const auto r = std::to_chars(text, text + sizeof text, ms, std::chars_format::fixed, 2);
    hl_out("rtt " + std::string(text, r.ptr));
}

void hlSetCaption(Dialog *dlg, const std::string &caption)
{
    hl_out("caption " + std::to_string(dlg_templateId(dlg)) + " " + headless_escape(caption));
}

// Lines on standard output have no place on a desktop.
bool hlGetPlace(Dialog *, DlgPlace *) { return false; }

void hlSetPlace(Dialog *, const DlgPlace &) {}

// Returns at once with IDOK whatever buttons the style asks for, so callers never wait for an
// operator.
int hlMessageBox(Dialog *, const std::string &text, const std::string &caption, unsigned)
{
    // hl_out writes nothing while a journal is kept, so the message ends up in one place only. The
    // journal gets it unescaped.
    if (journalEvent)
        journalEvent(caption + ": " + text);
    hl_out("msgbox " + headless_escape(caption) + ": " + headless_escape(text));
    return IDOK;
}

bool hlOpenHelp(const std::string &path)
{
    hl_out("help " + headless_escape(path));
    return true;
}

// Each item shows as a "menu DLG ITEM TEXT" line; the menu picks what the
// right click that opened it named.
int hlPopupMenu(Dialog *dlg, const DlgMenuItem *items, int count)
{
    menuOpened = true;
    // Taking the pick resets it, so a later menu opened without a new choice is dismissed. With
    // items 10 and 20, a pick of 20 returns 20; a pick of 30 lists both, complains and returns 0.
    const int pick = std::exchange(menuPick, 0);
    bool offered = false;
    for (int i = 0; i < count; ++i) {
        hl_out("menu " + std::to_string(dlg_templateId(dlg)) + " " + std::to_string(items[i].id) + " " + headless_escape(items[i].text));
        offered = offered || items[i].id == pick;
    }
    if (pick != 0 && !offered)
        hl_complain("rclick: the menu has no item " + std::to_string(pick));
    return offered ? pick : 0;
}

void hlSetClipboardText(const std::string &text)
{
    clipboard = text;
    hl_out("clipboard " + headless_escape(text));
}

std::string hlClipboardText() { return clipboard; }

// The front end is handed this table's address, so it has static lifetime. Designators must keep
// DlgBackend's member order, and a member left out would be a null function pointer.
const DlgBackend headless = {
    .create = hlCreate,
    .show = hlShow,
    .runUntilEnded = hlloop_runUntilEnded,
    .ended = hlEnded,
    .destroy = hlDestroy,
    .setText = hlSetText,
    .getText = hlGetText,
    .textLength = hlTextLength,
    .enable = hlEnable,
    .isEnabled = hlIsEnabled,
    .check = hlCheck,
    .isChecked = hlIsChecked,
    .listAdd = hlListAdd,
    .listSelect = hlListSelect,
    .listSelection = hlListSelection,
    .listCount = hlListCount,
    .focus = hlFocus,
    .editSetSel = hlEditSetSel,
    .editGetSel = hlEditGetSel,
    .editReplaceSel = hlEditReplaceSel,
    .editDropFront = hlEditDropFront,
    .editTyped = hlEditTyped,
    .setTimer = hlloop_setTimer,
    .watchSocket = hlloop_watchSocket,
    .showRoundTrip = hlShowRoundTrip,
    .setTip = hlSetTip,
    .setCaption = hlSetCaption,
    .getPlace = hlGetPlace,
    .setPlace = hlSetPlace,
    .messageBox = hlMessageBox,
    .openHelp = hlOpenHelp,
    .popupMenu = hlPopupMenu,
    .setClipboardText = hlSetClipboardText,
    .clipboardText = hlClipboardText,
};

} // namespace

Dialog *hl_topmost() { return stack.empty() ? nullptr : stack.back(); }

// Valid only between hlCreate and hlDestroy, while impl is set.
std::vector<HlControl> &hl_controls(Dialog *dlg) { return static_cast<HlDialog *>(dlg->impl)->ctls; }

HlControl *hl_findControl(Dialog *dlg, int id) { return dlg_control(dlg, id) ? &ctl(dlg, id) : nullptr; }

// Call before delivering the right click: clearing menuOpened here lets hl_menuOpened tell
// afterwards whether that click opened a menu.
void hl_pickInNextMenu(int item)
{
    menuPick = item;
    menuOpened = false;
}

bool hl_menuOpened() { return menuOpened; }

// Unlike hlSetClipboardText it writes no line, because the program did not make this copy.
void hl_putOnClipboard(const std::string &text) { clipboard = text; }

std::string hl_clipboardText() { return hlClipboardText(); }

void hl_out(const std::string &line)
{
    if (journalEvent)
        return;
    // Written by length, so a NUL byte inside the line does not cut it short.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Goes to standard error even while a journal is kept.
void hl_complain(const std::string &what)
{
    std::fprintf(stderr, "vantrel-headless: %s\n", what.c_str());
    std::fflush(stderr);
}

// The backend is registered last, when the main thread and the loop's wake-up are already set up
// for the first dialog.
void headless_install()
{
    mt_init();
    hlloop_install();
    dlg_setBackend(&headless);
}

void headless_runUnattended(const std::string &commands) { hlin_useLines(commands); }

// A null event brings the output lines back, and a null beforeWait is skipped by the loop.
void headless_keepJournal(void (*event)(const std::string &line), void (*beforeWait)())
{
    journalEvent = event;
    hlloop_beforeEachWait(beforeWait);
}
