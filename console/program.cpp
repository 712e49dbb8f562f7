// SPDX-License-Identifier: GPL-3.0-or-later
// The program's run, shared by both front ends.
#include "program.h"

#include "keyedlog.h"
#include "keyer/zarnmgr.h"
#include "maindlg.h"
#include "platform/mainthread.h"
#include "platform/paths.h"
#include "platform/stopsignal.h"
#include "resources/dialogs.h"
#include "station/actions.h"
#include "station/backlog.h"
#include "station/config.h"
#include "station/msgsender.h"
#include "station/peerflow.h"
#include "station/peerport.h"
#include "station/release.h"

namespace {

// The program's end, the sources of work stopped before their consumers: no
// message run may start any more (a keyer pushbutton now starts nothing) and
// the running one stops; calls into the gone windows return at once, so the
// sender threads end; the text waiting for the keyer is dropped and its
// feeder ends; the transmitter is released while the keyer's threads
// still run; then they end without another byte to the keyer.
void endStation()
{
    closeMessageSender();
    mt_shutdown();
    joinMessageSenders();
    backlog_stop();
    releaseTransmitter();
    zarn_exit();
}

} // namespace

int runProgram(const ProgramOptions &opts)
{
    if (!opts.configDir.empty())
        paths_setConfigDir(opts.configDir);
    deriveFileNames();
    stopsig_catch();
    if (opts.serve) {
        linkKeepTrying();
        mainDlg_openAtStart();
    }
    openMessageSender(act_keyByte);
    backlog_start(peerflow_changed);
    const int result = dlg_run(&dlgMain, nullptr, MainDlgProc, 0);
    keyedlog_flush();
    endStation();
    stopsig_end();
    return result;
}
