// The program's run, shared by both front ends.
#include "program.h"

#include "maindlg.h"
#include "platform/mainthread.h"
#include "resources/dialogs.h"
#include "station/config.h"

int runProgram()
{
    deriveFileNames();
    const int result = dlg_run(&dlgMain, nullptr, MainDlgProc, 0);
    // The windows are gone: threads still calling into them get no answer
    // from now on and can end.
    mt_shutdown();
    return result;
}
