// SPDX-License-Identifier: GPL-3.0-or-later
// One dialog of the layer as a Qt window: the controls made from the
// template, laid out in dialog units, and the operator's input turned into
// the layer's messages.
//
// Layout: positions and sizes in the template are dialog units of the
// window's font. The horizontal base unit is the font's average character
// width (taken over the 52 letters, as dialog managers define it) and the
// vertical one the font's height; x pixels = x units * base / 4, y pixels =
// y units * base / 8. Each rectangle's corners are converted, so controls that
// touch in units touch in pixels. The window opens at its template's size; a
// sizable one grows from there (never below it), and its controls move and
// grow with the room beyond the template as their styles say (dialog.h).
// Where a check box's or radio
// button's indicator and text would not fit its width, the horizontal base
// grows by whole pixels until all fit. A dialog that ends is hidden at once.
//
// Input, as messages to the dialog procedure (nothing reaches a dialog that
// has ended):
//   - click on a button, check box or radio button: DLG_COMMAND with its id,
//     after a check box or radio button has changed its state;
//   - a character typed into a control (Backspace, Enter, printable
//     Latin-1): dlg_deliverChar(), which also edits an edit box (dialog.h).
//     Edit boxes and combo boxes take typed characters only this way; keys
//     that are not characters (arrows, Delete, Tab, Escape, shortcuts with
//     Ctrl or Alt) go to the widget as usual, but a paste, in any of its
//     ways, arrives as typing too (qtedit.h), and a bounded edit has no
//     undo;
//   - right button pressed on a control: dlg_deliverRButton(id); on the
//     window's surface, its labels, group boxes and icons (which take no
//     input but show their tooltips): dlg_deliverRButton(0);
//     the menu key or Shift+F10 on a control that is no edit box:
//     dlg_deliverRButton(id) when the control has a procedure of its own,
//     else (0); on an edit box they open its own menu;
//   - scroll bar arrows: DLG_VSCROLL with DLG_SB_LINEUP or DLG_SB_LINEDOWN,
//     then DLG_SB_ENDSCROLL when the button (or key) is released;
//   - close box: DLG_CLOSE (the window stays until the procedure ends it);
//     Escape and Enter: the dialog's keys (dlg_deliverDialogKey, dialog.h);
//   - F1 to F12, Page Up, Page Down, Ctrl+Up and Ctrl+Down, wherever the
//     focus is: DLG_KEY first (dlg_deliverKey); a key the procedure does not
//     take goes on to the focused control;
//   - resize: DLG_SIZE; timers: DLG_TIMER with the timer id;
//   - a watched descriptor that is ready: DLG_SOCKET (qtsockets.h).
//
// Keyboard: the Tab order is the template's order of the controls with
// CS_TABSTOP; a radio button without it is reached with Alt+1, Alt+2, ... in
// its order among the dialog's radio buttons, and shows its number before
// its text, underlined as a shortcut ("1 Network Off"). The dialog's radio
// buttons are one group: the arrow keys move among them and choose the one
// they reach, and once the keyboard has been in the group, Tab comes back
// to its chosen button. Every control carries the accessible name the
// template gives it (dialog.h), a radio button its text without the number;
// a screen reader is told the number as its shortcut.
//
// Thread context: the main thread.
#pragma once

#include "platform/dialog_backend.h"
#include "qtsockets.h"

#include <QDialog>
#include <QIcon>
#include <map>
#include <string>

class QAbstractButton;
class QContextMenuEvent;
class QEventLoop;
class QKeyEvent;
class QMouseEvent;
class QTimer;

// The program's icon (resource 8001), with an image for each size it is
// drawn in.
QIcon qtwindow_programIcon();

class DialogWindow : public QDialog {
public:
    // Makes the window and its controls from dlg's template; owner is the
    // owning dialog's window, or nullptr.
    DialogWindow(Dialog *dlg, DialogWindow *owner);

    // Shows the window modally and handles events until the dialog has ended.
    void runUntilEnded();

    // The control with id (the front end passes ids of the template only).
    QWidget *control(int id) const;
    const CtlTemplate &controlTemplate(int id) const;
    // The edit widget of an edit or combo box (qttext.h), or nullptr.
    QWidget *editOf(int id) const;
    // The id of the edit box whose widget w is, or 0.
    int editId(const QWidget *w) const;
    // Text that arrives in control id other than by keys (an input method,
    // assistive technology): each character as if typed, those outside
    // Latin-1 and control characters but Backspace left out.
    void typeText(int id, const QString &text);
    // Text the operator pasted into edit id: as typing (dialog.h, pasting),
    // the characters outside Latin-1 left out.
    void pasteText(int id, const QString &text);

    // The template of the control that w is, or nullptr (also while the
    // window is still making w).
    const CtlTemplate *templateOf(const QObject *w) const;
    // The layer's record of this dialog.
    Dialog *dialog() const { return dlg; }
    // The edit box whose arrows scroll bar id is (CS_SPIN), or 0.
    int arrowsBox(int id) const;
    // An arrow of scroll bar id pressed (DLG_SB_LINEUP, DLG_SB_LINEDOWN) or
    // let go (DLG_SB_ENDSCROLL), as the mouse does it.
    void pressArrow(int id, unsigned code);

    void setControlText(int id, const std::string &text);
    std::string controlText(int id) const;
    void setTimer(int timerId, int periodMs);
    void watchSocket(int fd, unsigned events);
    // The dialog has ended: its watches end, and runUntilEnded() returns.
    void stopRunning();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Control {
        const CtlTemplate *t;
        QWidget *w;
        std::string text; // scroll bars and icons show no text but keep one; a numbered radio button its own
        int number;       // a radio button's shortcut number (Alt+number); 0: none
    };

    int pixelsX(int units) const;
    int pixelsY(int units) const;
    QRect toPixels(int x, int y, int w, int h) const;
    QWidget *makeControl(const CtlTemplate &t);
    void widenForIndicators();
    void placeControls();
    void nameControl(const CtlTemplate &t, const CtlTemplate *before);
    void setName(int id, const QString &name);
    QWidget *makeWidget(const CtlTemplate &t);
    QAbstractButton *makeButton(const CtlTemplate &t);
    void clicked(int id);
    void showInLabel(const Control &c, const std::string &text);
    void showOnRadio(Control &c, const std::string &text);
    void followArrowsBox(int arrowsId, int boxId);
    void watchInput(QWidget *w, int id);
    bool dialogTakesKey(const QKeyEvent &event);
    bool keyEvent(int id, QEvent *event);
    bool mouseEvent(int id, QMouseEvent *event);
    bool menuKey(int id, const QContextMenuEvent *event);
    bool typed(int id, const QKeyEvent *event);
    void scrolled(int id, int action);
    void endScrolling(int id);
    void send(unsigned msg, uintptr_t wParam, intptr_t lParam);

    Dialog *dlg;                          // the layer's record of this dialog
    int baseX, baseY;                     // dialog base units of the window's font, in pixels
    QSize templateSize;                   // the template's size in pixels: the size it opens at
    std::map<int, Control> controls;      // by control id
    std::map<const QObject *, int> keyIds;   // widgets that get the keys of a control, to its id
    std::map<const QObject *, int> mouseIds; // widgets that get the mouse presses of a control, to its id
    std::map<int, QTimer *> timers;       // by timer id; children of the window
    SocketWatches sockets;                // watched descriptors
    QEventLoop *loop = nullptr;           // runUntilEnded()'s loop while it runs
    int scrollingBar = 0;                 // a scroll bar whose arrow is held: ENDSCROLL on release
};
