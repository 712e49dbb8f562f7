// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt Widgets backend of the dialog layer (platform/dialog.h).
//
// Each dialog is a window of real widgets made from its template and laid
// out in dialog units of the window's font (qtwindow.h says how, and which
// input becomes which message). A modal run is a Qt event loop of its own;
// calls from other threads (mt_call) are served by every event loop of the
// main thread, also inside message boxes and nested dialogs. Every window of
// the program carries the program's icon.
//
// Widgets are named for tests: a dialog's window has its template id as
// object name, each control its control id ("1001", "4003").
//
// Thread context: the main thread, with a QApplication made, for everything
// here; afterwards the dialog layer may be called from any thread.
#pragma once

#include <string>
#include <vector>

// Installs the backend and makes the calling thread the main thread.
void qtdlg_install();

// For tests, so that no message box waits for a click: while record is not
// nullptr, a message box is not shown; "CAPTION: TEXT" is appended to
// *record and the box answers IDOK at once. nullptr shows boxes again.
void qtdlg_recordMessageBoxes(std::vector<std::string> *record);
