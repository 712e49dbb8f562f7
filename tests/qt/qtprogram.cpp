// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program on Qt widgets inside a test.
#include "qtprogram.h"

#include "console/program.h"
#include "platform/dialog.h"
#include "qtsupport.h"
#include "resources/ids.h"
#include "console/view.h"
#include "station/appstate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

// Runs the program on the calling thread and drives it from a zero-delay timer, which fires once
// an event loop runs; the lambda can hold body by reference because runProgram does not return
// before the loop ends.
int qtp_runMainWindow(const std::function<void(QWidget *win)> &body)
{
    QTimer::singleShot(0, qApp, [&] {
        // qWaitFor gives up after five seconds by default; body is then skipped, but a main dialog
        // that exists is still ended.
        if (QTest::qWaitFor([] { return qts_window(IDD_MAIN) != nullptr; }))
            body(qts_window(IDD_MAIN));
        if (Dialog *main = g_hMainDlg.load())
            dlg_end(main, ENDED_BY_TEST);
    });
    return runProgram(ProgramOptions{});
}

QString qtp_textOf(QWidget *w)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        return p->toPlainText();
    // Other widgets answer through their text property: a QLineEdit gives its contents, a widget
    // without that property an empty string.
    return w->property("text").toString();
}
