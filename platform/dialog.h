// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog layer: dialogs built from templates, driven by dialog procedures.
//
// The console is written against this small layer, the shape of a classic
// dialog manager: a dialog is made from a template (controls with ids, kinds,
// texts, positions and sizes in dialog units) and run modally; its dialog
// procedure receives messages (initialisation, command by control id, typed
// character, right button, timer, scroll, close, size); the program changes
// controls by id. A control can be given a procedure of its own that sees the
// characters typed into it and right-button presses on it before the control
// does ("subclassing"). Beside dialogs the layer has message boxes, pop-up
// menus, the clipboard and the help page.
//
// Two backends implement the layer: Qt widgets (platform/qt) and the headless
// line protocol (platform/dialog_headless.h). One of them is installed with
// dlg_setBackend() before the first dialog runs.
//
// Results: procedures return 1 when they handled a message, 0 otherwise.
//
// Thread context: every dlg_* call may come from any thread. Calls from a
// thread other than the main thread are carried out on the main thread while
// the caller waits (mt_call, platform/mainthread.h); after the program's
// windows are gone they do nothing and return 0 or an empty text.
#pragma once

#include <cstdint>
#include <string>

struct Dialog; // one open dialog; owned by the layer from dlg_run() until it returns

// Messages to a dialog procedure.
enum : unsigned {
    DLG_INIT = 1,   // the dialog was made; lParam: the parameter given to dlg_run
    DLG_COMMAND,    // wParam: the control id (a button was clicked)
    DLG_CHAR,       // wParam: the character code, 0 to 255 (Latin-1, or a key below)
    DLG_RBUTTON,    // right button on the dialog's own surface, or on a control (control procedure)
    DLG_TIMER,      // wParam: the timer id
    DLG_VSCROLL,    // wParam: the scroll code below; lParam: the scroll bar's id
    DLG_CLOSE,      // the window's close box (or Escape where the dialog takes it)
    DLG_SIZE,       // the window was resized
    DLG_SOCKET,     // wParam: a watched descriptor; lParam: DLG_SOCK_* bits it is ready for
    DLG_KEY,        // wParam: a key of the dialog's (DLG_KEY_* below), pressed wherever its focus is;
                    // the procedure returns 1 when it took the key, else the focused control has it
};

// The keys of DLG_KEY: the function keys and the page keys, which a dialog
// may take as its own shortcuts before the focused control sees them.
enum : unsigned {
    DLG_KEY_F1 = 1, // F1 to F12 are 1 to 12
    DLG_KEY_F12 = 12,
    DLG_KEY_PAGE_UP,
    DLG_KEY_PAGE_DOWN,
    DLG_KEY_CTRL_UP,
    DLG_KEY_CTRL_DOWN,
};

// The character codes of DLG_CHAR that are keys rather than text. Every
// other code below 0x20 is typed into no edit box.
enum : int {
    DLG_CHAR_BACKSPACE = 8,
    DLG_CHAR_ENTER = 13,
    DLG_CHAR_ESCAPE = 27, // the dialog's key: no control sees it
    DLG_CHAR_DELETE = 0x7F, // not a character: the Delete key stays with the control
};

// What a watched descriptor is ready for (dlg_watchSocket). An error or a
// hang-up counts as ready for both, so that the owner's next read or write
// finds it.
enum : unsigned {
    DLG_SOCK_READ = 0x1,
    DLG_SOCK_WRITE = 0x2,
};

// Scroll codes of DLG_VSCROLL.
enum : unsigned {
    DLG_SB_LINEUP = 0,    // the top arrow
    DLG_SB_LINEDOWN = 1,  // the bottom arrow
    DLG_SB_ENDSCROLL = 8, // end of scrolling
};

enum CtlKind { CTL_EDIT, CTL_BUTTON, CTL_CHECK, CTL_RADIO, CTL_GROUP, CTL_STATIC, CTL_SCROLLBAR, CTL_COMBO, CTL_ICON };

// Control styles (bit set).
enum : unsigned {
    CS_BORDER = 0x001,
    CS_TABSTOP = 0x002,
    CS_MULTILINE = 0x004,  // edit: several lines
    CS_VSCROLL = 0x008,    // edit: vertical scroll bar
    CS_AUTOHSCROLL = 0x010,
    CS_AUTOVSCROLL = 0x020,
    CS_NUMBER = 0x040,     // edit: digits only
    CS_CENTER = 0x080,     // static: centred text
    CS_WANTRETURN = 0x100, // multi-line edit: Enter is a character, not the default button
    CS_BOUNDED = 0x200,    // edit: keeps only its newest text (dlg_tail below)
    CS_READONLY = 0x400,   // edit: shows text the program writes; the operator only reads and selects it
    // In a dialog with a sizing border (DS_SIZABLE) the window's room beyond
    // its template size goes to these: the control grows with the window's
    // width (CS_GROW_W) or height (CS_GROW_H), or keeps its distance to the
    // right edge (CS_MOVE_X) or to the bottom (CS_MOVE_Y). Other controls
    // keep their places and sizes.
    CS_GROW_W = 0x800,
    CS_GROW_H = 0x1000,
    CS_MOVE_X = 0x2000,
    CS_MOVE_Y = 0x4000,
    CS_QUIET = 0x8000,     // static with a name: what it shows is read on request, never announced (a blinking mark)
    CS_LIVE = 0x10000,     // static with a name: a status, whose every change is announced wherever the focus is
    // Scroll bar: the up and down arrows of the edit box just before it in
    // the template. Assistive technology reads the box's number as their
    // value, within the limits dlg_setArrowRange gives, and changes it by
    // pressing them.
    CS_SPIN = 0x20000,
};

// A bounded edit (CS_BOUNDED) keeps the newest part of its text, so that a
// box the program fills for hours costs no more than a fresh one. After a
// change the program makes (set, replace, a typed character the edit takes
// itself), an edit holding more than `most` bytes drops its oldest text from
// the front until `keep` bytes are left. The room between the two makes a
// drop rare, so adding text costs the same per byte however long the box has
// been filling. The selection and the caret stay on the same text (on its
// start when their text went), and a line break "\r\n" is never cut in two.
struct DlgTail {
    int keep; // bytes left after a drop
    int most; // the longest the text gets
};
// One line shows some 40 characters: 2 KB is 20 minutes of sending at 20 WPM.
// Several lines hold hours of typing and the connect log, and stay far below
// DLG_SEL_END, so that a selection's positions always name real places.
constexpr DlgTail dlg_tail(unsigned style)
{
    return (style & CS_MULTILINE) ? DlgTail{16384, 20480} : DlgTail{2048, 2560};
}

// Dialog styles (bit set).
enum : unsigned {
    DS_SIZABLE = 0x01,   // sizing border; the template's size is the smallest
    DS_MINMAX = 0x02,    // minimize and maximize boxes
    DS_SYSMODAL = 0x04,  // stays above every other window
};

// What a screen reader calls a control (its accessible name): the text of a
// button, check box, radio button or group box; for an edit or list box the
// text of the label or group box just before it in the template, so a label
// is put in front of the box it names. A control that none of this names, or
// a label whose text the program changes, has a name of its own; such a
// label is read as its name and what it shows. A CS_LIVE label is a live
// status: each change of what it shows is announced, wherever the focus
// is. A CS_QUIET label's changes are never announced.
struct CtlTemplate {
    int id;
    CtlKind kind;
    const char *text; // caption; for CTL_ICON the icon resource number as text (the program's one icon)
    int x, y, w, h;   // dialog units
    unsigned style;
    const char *name = nullptr; // accessible name of its own, or nullptr
};

struct DlgTemplate {
    int id;
    const char *caption;
    int x, y, w, h; // dialog units
    unsigned style;
    const CtlTemplate *controls;
    int count;
};

// Procedures. A dialog procedure gets every message of its dialog; a control
// procedure gets DLG_CHAR and DLG_RBUTTON of its control and passes what it
// does not handle on with dlg_callDefault().
using DlgProc = intptr_t (*)(Dialog *dlg, unsigned msg, uintptr_t wParam, intptr_t lParam);
using CtlProc = intptr_t (*)(Dialog *dlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam);

// Message box styles and result.
enum : unsigned { MB_OK = 0x00, MB_ICONEXCLAMATION = 0x30 };
enum : int { IDOK = 1, IDCANCEL = 2 };

// Enter and Escape. Enter on a push button is that button's DLG_COMMAND, as
// Space is. Escape, and Enter anywhere else but in a multi-line edit with
// CS_WANTRETURN, are the dialog's: DLG_COMMAND IDCANCEL for Escape, whether
// or not the dialog has a control IDCANCEL (its procedure decides what
// Escape does), and DLG_COMMAND IDOK for Enter when the dialog has a control
// IDOK. Otherwise the control has the key: a multi-line edit takes Enter as
// a line break, other controls ignore it.

// Typing. A character typed into a control goes to the control's procedure
// when it has one, else to the control. An edit box takes it alike in every
// backend: a character from 0x20 (but DLG_CHAR_DELETE) replaces the
// selection or goes in at the caret, in a digits-only edit (CS_NUMBER) only
// a digit; Backspace takes the selection, or else what is before the caret,
// a line break "\r\n" as a whole; an Enter that the edit keeps is a line
// break "\r\n". Other codes change nothing. The caret ends behind the
// change. A list box (CTL_COMBO) takes no typed text: the operator chooses
// one of its entries. What the operator types is no change the program
// makes: the headless backend shows no line for it.
//
// Pasting. Text the operator pastes into a control (the clipboard, with the
// keyboard or the edit box's menu; a drop; the selection with the middle
// button) arrives as typing: each character goes the way of a typed one,
// through the control's procedure, so that the send box keys and shows only
// what the window takes and a digits-only box keeps only the digits. A line
// break ("\r\n", "\n" or "\r") or a tab arrives as a blank, never as Enter
// (which would be the dialog's); other control characters are left out.
//
// Undo. A bounded edit (CS_BOUNDED) keeps no undo history: what it shows is
// the program's record (what was keyed, the connect log), which neither
// undo nor redo may take back or bring again.

// Runs dlg modally with procedure proc until dlg_end(); returns its result.
int dlg_run(const DlgTemplate *tpl, Dialog *owner, DlgProc proc, intptr_t initParam);
// Ends the dialog; dlg_run returns result once the current message is handled.
void dlg_end(Dialog *dlg, int result);
// The template id of an open dialog.
int dlg_templateId(const Dialog *dlg);
// Calls the dialog's procedure with a message, on the main thread.
intptr_t dlg_send(Dialog *dlg, unsigned msg, uintptr_t wParam, intptr_t lParam);

// Control procedures.
void dlg_subclass(Dialog *dlg, int id, CtlProc proc);
// The control's own handling of a message its procedure passes on.
intptr_t dlg_callDefault(Dialog *dlg, int id, unsigned msg, uintptr_t wParam, intptr_t lParam);

// Control operations.
void dlg_setText(Dialog *dlg, int id, const std::string &text);
std::string dlg_getText(Dialog *dlg, int id);
void dlg_setUInt(Dialog *dlg, int id, unsigned value);
// The control's text as an unsigned decimal number; 0 when it is empty, not a
// number, or too large for 32 bits.
unsigned dlg_getUInt(Dialog *dlg, int id);
void dlg_enable(Dialog *dlg, int id, bool on);
bool dlg_isEnabled(Dialog *dlg, int id);
void dlg_check(Dialog *dlg, int id, bool on);
bool dlg_isChecked(Dialog *dlg, int id);
void dlg_listAdd(Dialog *dlg, int id, const std::string &entry);
// Selects entry index (from 0); an index outside the list leaves no selection.
void dlg_listSelect(Dialog *dlg, int id, int index);
// The selected entry, or -1.
int dlg_listSelection(Dialog *dlg, int id);
void dlg_focus(Dialog *dlg, int id);

// Edit selection. Positions beyond the text mean its end (DLG_SEL_END stands
// for "past the end"); a start above the end selects from the lower to the
// higher position.
enum : int { DLG_SEL_END = 0xFFFF };
void dlg_editSetSel(Dialog *dlg, int id, int start, int end);
void dlg_editGetSel(Dialog *dlg, int id, int *start, int *end);
// Replaces the selection by text, or inserts text at the caret.
void dlg_editReplaceSel(Dialog *dlg, int id, const std::string &text);

// Starts (or restarts) timer timerId of dlg: DLG_TIMER every periodMs.
void dlg_setTimer(Dialog *dlg, int timerId, int periodMs);

// Watches descriptor fd for dlg: while fd is ready for what events asks
// (DLG_SOCK_* bits), dlg's procedure gets DLG_SOCKET, on the main thread, one
// event at a time between operator input and timer ticks. Level-triggered: it
// comes again while the condition holds, so the procedure reads what is
// there or changes the watch. While the procedure handles an event, its
// watch delivers no other (not even inside a dialog the procedure runs). A
// new call replaces the watch of fd; events 0 ends it, as does the end of
// dlg; no event comes for a watch after it was ended or replaced, also when
// the procedure does that while handling another event. The caller keeps the
// descriptor and ends the watch before closing it.
void dlg_watchSocket(Dialog *dlg, int fd, unsigned events);

// A measured round trip to the peer, in milliseconds, shown where the
// operator sees it without changing the text of control id: the control's
// tooltip in a window, an "rtt MS" line without one.
void dlg_showRoundTrip(Dialog *dlg, int id, double ms);

// A control's tip: a few words on what it does, shown where the mouse rests
// on it (a tooltip) and read by a screen reader as its description; plain
// text in which "\n" breaks a line; an empty tip removes it. The headless
// backend shows it as a "tip" line.
void dlg_setTip(Dialog *dlg, int id, const std::string &tip);

// The lowest and highest numbers that the arrows of scroll bar id (CS_SPIN)
// step through, for assistive technology; the procedure still decides what
// a press does. Until set, the arrows tell no limits.
void dlg_setArrowRange(Dialog *dlg, int id, int lowest, int highest);

// The caption of the dialog's window.
void dlg_setCaption(Dialog *dlg, const std::string &caption);

// A window's place on the desktop: its inside's position and size in
// pixels, as when it is not maximised, and whether it is maximised.
struct DlgPlace {
    int x = 0, y = 0, w = 0, h = 0;
    bool maximised = false;
};
// The dialog's place; false when it has none (the headless backend).
bool dlg_getPlace(Dialog *dlg, DlgPlace *place);
// Puts the dialog at place: no smaller than its template, and on a screen
// (a place that is on none, a screen since gone, is given up for the
// desktop's own). Before it shows, from its DLG_INIT; the headless backend
// does nothing.
void dlg_setPlace(Dialog *dlg, const DlgPlace &place);

// A modal message box with one OK button; returns IDOK.
int dlg_messageBox(Dialog *owner, const std::string &text, const std::string &caption, unsigned style);

// A pop-up menu: items the operator may pick one of, as a right click opens
// it. Item ids are not 0.
struct DlgMenuItem {
    int id;
    const char *text;
};
// Shows a pop-up menu over dlg (at the pointer, or at the focused control
// when the keyboard's menu key opened it) and waits until the operator picks
// an item or dismisses the menu. Returns the picked item's id, or 0.
int dlg_popupMenu(Dialog *dlg, const DlgMenuItem *items, int count);

// The desktop's clipboard: the text the operator copies and pastes between
// programs. dlg_clipboardText is empty when the clipboard holds no text.
void dlg_setClipboardText(const std::string &text);
std::string dlg_clipboardText();

// The program's help page is shown by the desktop. Returns false when nothing
// could show it.
bool dlg_openHelp(const std::string &path);
