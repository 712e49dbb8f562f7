// The main window: start-up, operator commands, the heartbeat tick.
#include "maindlg.h"

#include "resources/ids.h"
#include "station/appstate.h"
#include "station/config.h"

namespace {

enum { HEARTBEAT_TIMER = 1, HEARTBEAT_MS = 2000 };

// Start-up: configuration, speed box, state, labels and the heartbeat timer.
void initMainDialog(Dialog *hwndDlg)
{
    loadConfigFile(hwndDlg);
    if (zarnf.zarnState.speed == 0) {
        dlg_enable(hwndDlg, IDC_WPM, false);
        g_potLock = 1;
    } else {
        dlg_setUInt(hwndDlg, IDC_WPM, zarnf.zarnState.speed);
        dlg_enable(hwndDlg, IDC_WPM, true);
        g_potLock = 0;
    }
    g_hMainDlg = hwndDlg;
    g_Connected = 0;
    g_NetPending = 0;
    g_remoteXoff = 0;
    dlg_setText(hwndDlg, IDC_LOCAL_STATUS, "Local Zarn Closed");
    dlg_setText(hwndDlg, IDC_REMOTE_STATUS, "Remote Zarn Closed");
    dlg_setText(hwndDlg, IDC_NET_STATUS, "No Network Connection");
    dlg_setTimer(hwndDlg, HEARTBEAT_TIMER, HEARTBEAT_MS);
}

// Exit and the close box end the window; the program then ends.
void exitMainDialog(Dialog *hwndDlg) { dlg_end(hwndDlg, 0); }

void onCommand(Dialog *hwndDlg, int id)
{
    switch (id) {
    case IDC_EXIT:
        exitMainDialog(hwndDlg);
        break;
    default: // Enter and Escape (ids 1 and 2) and the rest do nothing
        break;
    }
}

} // namespace

intptr_t MainDlgProc(Dialog *hwndDlg, unsigned uMsg, uintptr_t wParam, intptr_t)
{
    switch (uMsg) {
    case DLG_SIZE: // the controls keep their places
        return 1;
    case DLG_CLOSE:
        exitMainDialog(hwndDlg);
        return 1;
    case DLG_INIT:
        initMainDialog(hwndDlg);
        return 1;
    case DLG_COMMAND:
        onCommand(hwndDlg, static_cast<int>(wParam & 0xFFFF));
        return 1;
    case DLG_TIMER:
        return 1;
    default:
        return 0;
    }
}
