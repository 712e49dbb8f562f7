// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for tests of the Qt windows.
#include "qtsupport.h"

#include <QApplication>
#include <QFontMetrics>
#include <QElapsedTimer>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWindow>

// Reaches windows and menus that a test's action opens, and feeds keys and mouse events to them.
// An action that opens a modal dialog or menu may not return until that closes, so qts_whenShown
// and qts_pickInNextMenu are called before it. They return at once and leave a timer behind, which
// fires in whatever event loop then runs. What their pointers and captured references lead to must
// therefore outlive the wait. Dialogs are recognised by their object name, the template number in
// decimal.
QWidget *qts_window(int templateId)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QString::number(templateId) && w->isVisible())
            return w;
    return nullptr;
}

namespace {

// Looks for a widget now and then without blocking: the action that shows
// it may itself still be handling events (a click opens on the release), and
// a modal dialog or menu runs an event loop of its own. Once find gives one,
// or after 10 s with nullptr, act runs with it.
void whenFound(const std::function<QWidget *()> &find, const std::function<void(QWidget *)> &act)
{
    enum { LOOK_MS = 10, GIVE_UP_MS = 10000 };
    auto *look = new QTimer(qApp);
    QElapsedTimer since;
    since.start();
    // The lambda holds copies of find and act because whenFound has returned by the time it runs;
    // the copied clock keeps its start time.
    QObject::connect(look, &QTimer::timeout, qApp, [look, since, find, act] {
        QWidget *found = find();
        if (!found && !since.hasExpired(GIVE_UP_MS))
            return;
        // Stopped before act runs: act may run an event loop, in which a live timer would find the
        // window again and start act a second time.
        look->stop();
        look->deleteLater();
        act(found);
    });
    look->start(LOOK_MS);
}

} // namespace

void qts_whenShown(int templateId, const std::function<void(QWidget *win)> &body, bool *ran)
{
    *ran = false;
    whenFound([templateId] { return qts_window(templateId); },
              [templateId, body, ran](QWidget *win) {
                  // After a timeout *ran stays false, which tells the test that the window never
                  // came.
                  if (!win)
                      return;
                  body(win);
                  *ran = true;
                  // Looked up anew, since body may have closed and destroyed win.
                  if (QWidget *still = qts_window(templateId))
                      still->close();
              });
}

void qts_pickInNextMenu(const QString &item, QStringList *items)
{
    whenFound([] { return QApplication::activePopupWidget(); },
              [item, items](QWidget *popup) {
                  auto *menu = qobject_cast<QMenu *>(popup);
                  if (!menu)
                      return;
                  QAction *picked = nullptr;
                  // The loop has no early exit because items collects the whole menu. Of several
                  // items with the same text the last is picked.
                  for (QAction *a : menu->actions()) {
                      if (items)
                          items->append(a->text());
                      if (a->text() == item)
                          picked = a;
                  }
                  if (picked)
                      menu->setActiveAction(picked);
                  QTest::keyClick(menu, picked ? Qt::Key_Return : Qt::Key_Escape);
              });
}

void qts_press(QWidget *control, Qt::MouseButton button, QPoint at)
{
    QWidget *win = control->window();
    // The window handle takes window coordinates: for a control at (20, 30) in its window, the
    // point (5, 4) becomes (25, 34).
    const QPoint p = control->mapTo(win, at);
    QTest::mousePress(win->windowHandle(), button, {}, p);
    QTest::mouseRelease(win->windowHandle(), button, {}, p);
}

void qts_click(QWidget *control) { qts_press(control, Qt::LeftButton, control->rect().center()); }

const QtsKey QTS_BACKSPACE{Qt::Key_Backspace, QStringLiteral("\b")};
const QtsKey QTS_ENTER{Qt::Key_Return, QStringLiteral("\r")};
const QtsKey QTS_LEFT{Qt::Key_Left, {}};
const QtsKey QTS_DELETE{Qt::Key_Delete, QStringLiteral("\x7f")};
const QtsKey QTS_SELECT_ALL{Qt::Key_A, QStringLiteral("\x01"), Qt::ControlModifier};

QtsKeys qts_keys(const char *latin1)
{
    QtsKeys keys;
    for (const char *p = latin1; *p; ++p)
        keys.push_back({Qt::Key_unknown, QString(QChar(static_cast<unsigned char>(*p)))});
    return keys;
}

QtsKeys operator+(QtsKeys a, const QtsKeys &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bool qts_activated(QWidget *win)
{
    win->activateWindow();
    return QTest::qWaitFor([win] { return QApplication::activeWindow() == win; });
}

QWidget *qts_focus(QWidget *control)
{
    QWidget *win = control->window();
    win->activateWindow();
    if (!QTest::qWaitForWindowActive(win))
        return nullptr;
    control->setFocus(Qt::MouseFocusReason);
    QWidget *f = QApplication::focusWidget();
    // Focus may land on a child, such as the edit box of an editable combo box, so descendants of
    // control count too.
    return f && (f == control || control->isAncestorOf(f)) ? f : nullptr;
}

void qts_type(QWidget *target, const QtsKeys &keys)
{
    for (const QtsKey &k : keys)
        QTest::sendKeyEvent(QTest::Click, target, k.code, k.text, k.mods);
}

QRect qts_dialogRect(const QFont &font, int x, int y, int w, int h)
{
    const QFontMetrics fm(font);
    const int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The average letter width, rounded: 390 pixels for the 52 letters give 15 a pair, then (15 +
    // 1) / 2 = 8.
    const int baseX = (letters / 26 + 1) / 2;
    const int baseY = fm.height();
    auto px = [&](int u) { return (u * baseX + 2) / 4; };
    auto py = [&](int u) { return (u * baseY + 4) / 8; };
    // Edges are converted, not sizes, so that neighbours meet: with baseX 6, x 1 and w 1 reach
    // from px(1) = 2 to px(2) = 3, one pixel wide, where px(w) would give 2. QRect's corner points
    // are inclusive, hence the - 1.
    return QRect(QPoint(px(x), py(y)), QPoint(px(x + w) - 1, py(y + h) - 1));
}

bool qts_saveTogether(const std::vector<QWidget *> &windows, const QString &path)
{
    QRect covered;
    for (QWidget *w : windows)
        covered |= w->geometry();
    QImage image(covered.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Later windows are drawn over earlier ones, so a drop-down belongs after its dialog in the
    // list.
    for (QWidget *w : windows)
        painter.drawPixmap(w->geometry().topLeft() - covered.topLeft(), w->grab());
    painter.end();
    return image.save(path);
}
