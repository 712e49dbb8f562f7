// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program on Qt widgets inside a test: runProgram in this process,
// with a test's body running inside the main window, and the texts that
// controls show.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

enum { ENDED_BY_TEST = 99 };

// Runs the program; body runs inside the main window once it shows, and the
// main window is ended afterwards (with ENDED_BY_TEST) if body left it open.
// Returns the program's result.
int qtp_runMainWindow(const std::function<void(QWidget *win)> &body);

// The text a control shows: a button's, group box's or label's text, or an
// edit box's contents.
QString qtp_textOf(QWidget *w);
