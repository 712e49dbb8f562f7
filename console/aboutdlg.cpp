// SPDX-License-Identifier: GPL-3.0-or-later
// The about box: the program, this build, the operating system, the licence
// and where the help page lies.
#include "aboutdlg.h"

#include "resources/ids.h"
#include "station/config.h"

#include <cstdio>

namespace {

const char sw_version[] = VANTREL_VERSION; // the build's, as --version shows it
// The source's time and date (UTC), not the build's, so that two builds of
// the same source are the same: "hh:mm:ss" and "Mmm d yyyy", set by the build
// from debian/changelog or SOURCE_DATE_EPOCH.
const char build_time[] = VANTREL_SOURCE_TIME;
const char build_date[] = VANTREL_SOURCE_DATE;

// The licence, on a line of its own.
const char licence[] =
    "GNU General Public License, version 3 or later";

void openAbout(Dialog *hwndDlg)
{
    char line[64];
    dlg_setText(hwndDlg, IDC_ABOUT_TITLE, "Vantrel - Internet Capable Zarn");
    std::snprintf(line, sizeof line, "Ver %s, Built %s, %s ", sw_version, build_time, build_date);
    dlg_setText(hwndDlg, IDC_ABOUT_VERSION, line);
    std::snprintf(line, sizeof line, "Operating System is %s", szOSname.c_str());
    dlg_setText(hwndDlg, IDC_ABOUT_OS, line);
    dlg_setText(hwndDlg, IDC_ABOUT_LICENCE, licence);
    dlg_setText(hwndDlg, IDC_ABOUT_HELP, szHelpName);
}

} // namespace

intptr_t AboutDlgProc(Dialog *hwndDlg, unsigned message, uintptr_t wParam, intptr_t)
{
    switch (message) {
    case DLG_CLOSE:
        dlg_end(hwndDlg, 0);
        return 1;
    case DLG_INIT:
        openAbout(hwndDlg);
        return 1;
    case DLG_COMMAND:
        if (wParam == IDCANCEL) { // Escape, as the close box
            dlg_end(hwndDlg, 0);
            return 1;
        }
        if (wParam != IDC_ABOUT_OK)
            return 0;
        dlg_end(hwndDlg, 1);
        return 1;
    default:
        return 0;
    }
}
