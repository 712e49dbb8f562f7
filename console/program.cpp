// The program's run, shared by both front ends.
#include "program.h"

#include "keyer/zarnmgr.h"
#include "maindlg.h"
#include "platform/mainthread.h"
#include "resources/dialogs.h"
#include "station/config.h"
#include "station/msgsender.h"

int runProgram()
{
    deriveFileNames();
    const int result = dlg_run(&dlgMain, nullptr, MainDlgProc, 0);
    // The windows are gone: threads still calling into them get no answer
    // from now on and can end. Exit leaves the keyer as it is (it neither
    // closes it nor sends it anything more); its threads end here.
    mt_shutdown();
    stopMessageSender();
    zarn_exit();
    return result;
}
