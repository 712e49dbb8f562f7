// SPDX-License-Identifier: GPL-3.0-or-later
// The console's own settings, which the 1824-byte configuration record has
// no room for and never gets: whether the keyed log is kept, and the main
// window's place and size. They live in console.conf beside vantrel.cfg,
// one setting a line:
//
//   keyed-log on
//   window 120 80 420 310 0      (x y width height maximised, in pixels)
//
// A missing file, or a line that is none of these, counts as unset: the
// log off, the window where the desktop puts it. Each station (each
// configuration folder) has its own.
//
// Thread context: the main thread.
#pragma once

#include "platform/dialog.h"

#include <string>

struct ConsoleConf {
    bool keyedLog = false; // the keyed log is kept (keyedlog.h)
    bool placed = false;   // the window's place is known
    DlgPlace window;       // the main window's place, when placed
};

std::string consoleConf_path();
// The settings in the file, or the unset ones.
ConsoleConf consoleConf_load();
// Writes the settings: a new file beside the old one, which it then
// replaces. False when it could not be written (the old file stays).
bool consoleConf_save(const ConsoleConf &conf);
