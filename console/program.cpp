// SPDX-License-Identifier: GPL-3.0-or-later
// The program's run, shared by both front ends.
#include "program.h"

#include "keyedlog.h"
#include "maindlg.h"
#include "platform/paths.h"
#include "platform/stopsignal.h"
#include "resources/dialogs.h"
#include "station/bringup.h"
#include "station/config.h"
#include "station/peerport.h"
#include "station/station.h"
#include "station/svcreport.h"
#include "view.h"

#include <cstdlib>

namespace {

// An unattended station that cannot serve ends with a failure, so that its
// service manager starts it again.
void endForFailure() { mainDlg_end(EXIT_FAILURE); }

} // namespace

int runProgram(const ProgramOptions &opts)
{
    if (!opts.configDir.empty())
        paths_setConfigDir(opts.configDir);
    deriveFileNames();
    stopsig_catch();
    if (opts.serve) {
        station_serveUnattended();
        mainDlg_openAtStart();
        svcreport_start(endForFailure);
    }
    station_start(consolePorts());
    const int result = dlg_run(&dlgMain, nullptr, MainDlgProc, 0);
    keyedlog_flush();
    svcreport_stopping();
    station_stop();
    svcreport_end();
    stopsig_end();
    return result;
}
