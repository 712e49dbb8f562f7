// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for tests of the Qt windows on the offscreen platform: finding a
// dialog's window and controls by their ids, the operator's keys and mouse
// presses as the window system delivers them, and dialog units as the
// backend is to convert them.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

// The visible window of dialog templateId, or nullptr.
QWidget *qts_window(int templateId);

// For a dialog that the next action opens and runs modally: body runs inside
// it once its window shows (within 10 s); the window's close box then ends
// the dialog if body left it open. *ran tells whether body ran.
void qts_whenShown(int templateId, const std::function<void(QWidget *win)> &body, bool *ran);

// For a pop-up menu that the next action opens: once it shows (within
// 10 s), the item with text item is picked from the keyboard (highlighted,
// then Enter), or the menu is dismissed with Escape when it has none. The
// menu's item texts are added to *items unless items is nullptr.
void qts_pickInNextMenu(const QString &item, QStringList *items = nullptr);

// Control id of the visible window of dialog templateId, or nullptr.
template <class W = QWidget> W *qts_control(int templateId, int id)
{
    QWidget *win = qts_window(templateId);
    return win ? win->findChild<W *>(QString::number(id), Qt::FindDirectChildrenOnly) : nullptr;
}

// A press and release of button at a point of control, sent to its window
// as the window system sends it, so that Qt finds the widget under the point.
void qts_press(QWidget *control, Qt::MouseButton button, QPoint at);
void qts_click(QWidget *control); // the left button in the middle

// A key as the keyboard gives it: the key, its text, modifiers.
struct QtsKey {
    Qt::Key code;
    QString text;
    Qt::KeyboardModifiers mods = {};
};
using QtsKeys = std::vector<QtsKey>;

QtsKeys qts_keys(const char *latin1); // a key for each character
QtsKeys operator+(QtsKeys a, const QtsKeys &b);
extern const QtsKey QTS_BACKSPACE, QTS_ENTER, QTS_LEFT, QTS_DELETE, QTS_SELECT_ALL;

// Gives win the keyboard and waits until it has it. (A window counts as
// active for QTest while its owner has the keyboard, and an activation asked
// for earlier may still be on its way.)
bool qts_activated(QWidget *win);

// Activates control's window and focuses control as a click would; returns
// the widget that then receives keys, or nullptr when that failed.
QWidget *qts_focus(QWidget *control);
void qts_type(QWidget *target, const QtsKeys &keys);

// A rectangle in dialog units of font, in pixels: the horizontal base unit
// is the average width of the 52 letters, the vertical one the font's height.
QRect qts_dialogRect(const QFont &font, int x, int y, int w, int h);

// The windows as they lie on the screen, drawn together into one picture of
// the rectangle they cover (the offscreen screen grabs one window at a time,
// and a tooltip or a list's drop-down is a window of its own), saved at
// path; false when it could not be saved.
bool qts_saveTogether(const std::vector<QWidget *> &windows, const QString &path);
