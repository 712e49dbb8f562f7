// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: start-up, typed characters, the buttons (Setup and Help
// among them), the window's menu on a right click (the about box and the
// secure link dialog), the speed arrows, the heartbeat tick, and the stop
// signals.
#include "maindlg.h"

#include "aboutdlg.h"
#include "inputprocs.h"
#include "keyer/zarnmgr.h"
#include "platform/stopsignal.h"
#include "resources/dialogs.h"
#include "resources/ids.h"
#include "securelinkdlg.h"
#include "setupdlg.h"
#include "view.h"
#include "station/actions.h"
#include "station/applyconfig.h"
#include "station/appstate.h"
#include "station/backlog.h"
#include "station/bringup.h"
#include "station/config.h"
#include "station/display.h"
#include "station/msgsender.h"
#include "station/peerport.h"
#include "station/station.h"

#include <iterator>

namespace {

bool openAtStart = false; // an unattended station opens as its window starts

void focusSendBox(Dialog *hwndDlg) { dlg_focus(hwndDlg, IDC_SEND); }

// The link's sockets are watched by the window's event loop (DLG_SOCKET).
void watchLinkSocket(int fd, unsigned what)
{
    const unsigned events =
        ((what & PEER_WATCH_READ) ? DLG_SOCK_READ : 0u) | ((what & PEER_WATCH_WRITE) ? DLG_SOCK_WRITE : 0u);
    dlg_watchSocket(g_hMainDlg, fd, events);
}

// Start-up: input controls, configuration, speed box, state, labels and the
// heartbeat timer.
void initMainDialog(Dialog *hwndDlg)
{
    subclassInputControls(hwndDlg);
    loadConfigFile();
    if (zarnf.zarnState.speed == 0) {
        dlg_enable(hwndDlg, IDC_WPM, false);
        g_potLock = 1;
    } else {
        dlg_setUInt(hwndDlg, IDC_WPM, zarnf.zarnState.speed);
        dlg_enable(hwndDlg, IDC_WPM, true);
        g_potLock = 0;
    }
    g_hMainDlg = hwndDlg;
    link_setConnected(0);
    link_setPending(0);
    link_setRemoteXoff(0);
    dlg_setText(hwndDlg, IDC_LOCAL_STATUS, "Local Zarn Closed");
    dlg_setText(hwndDlg, IDC_REMOTE_STATUS, "Remote Zarn Closed");
    dlg_setText(hwndDlg, IDC_NET_STATUS, "No Network Connection");
    consoleView_windowReady();
    if (stopsig_fd() >= 0)
        dlg_watchSocket(hwndDlg, stopsig_fd(), DLG_SOCK_READ);
    peerport_watchSocketsWith(watchLinkSocket);
    // Two stations of a link on one desktop are told apart by their titles.
    if (zarnf.netCfg & NETCFG_MODE_MASK)
        dlg_setCaption(hwndDlg, std::string(dlgMain.caption) + " - " + stationRoleName());
    if (openAtStart)
        station_open();
}

void startMessage(Dialog *hwndDlg, int number, const char *msgBuf)
{
    act_startMessage(number, msgBuf);
    focusSendBox(hwndDlg);
}

void clearStation(Dialog *hwndDlg)
{
    dlg_editSetSel(hwndDlg, IDC_SEND, DLG_SEL_END, 0);
    dlg_editReplaceSel(hwndDlg, IDC_SEND, "");
    stopMessageRun();
    act_clear();
    focusSendBox(hwndDlg);
}

void toggleTune(Dialog *hwndDlg)
{
    act_toggleTune();
    focusSendBox(hwndDlg);
}

void togglePause(Dialog *hwndDlg)
{
    act_togglePause();
    focusSendBox(hwndDlg);
}

void openOrClose(Dialog *hwndDlg)
{
    if (!station_isOpen())
        station_open();
    else
        station_close();
    focusSendBox(hwndDlg);
}

// Exit and the close box end the link (the peer sees it go) and the window;
// the program then ends.
void exitMainDialog(Dialog *hwndDlg, int status = 0)
{
    peerport_exit();
    dlg_end(hwndDlg, status);
}

void runSetup(Dialog *hwndDlg)
{
    dlg_run(&dlgSetup, hwndDlg, KeyerSetup, 0);
    focusSendBox(hwndDlg);
}

// The help page in the desktop's browser; without one nothing shows.
void showHelp(Dialog *hwndDlg)
{
    dlg_openHelp(szHelpName);
    focusSendBox(hwndDlg);
}

// A right click on the window's surface (or the menu key) opens its menu:
// the about box and the secure link's keys.
void showWindowMenu(Dialog *hwndDlg)
{
    static const DlgMenuItem items[] = {{IDM_ABOUT, "About Vantrel"}, {IDM_SECURE_LINK, "Secure link..."}};
    switch (dlg_popupMenu(hwndDlg, items, static_cast<int>(std::size(items)))) {
    case IDM_ABOUT: dlg_run(&dlgAbout, hwndDlg, AboutDlgProc, 0); break;
    case IDM_SECURE_LINK: dlg_run(&dlgSecure, hwndDlg, SecureLinkDlgProc, 0); break;
    default: break;
    }
    focusSendBox(hwndDlg);
}

// A watched descriptor is ready: a stop signal (SIGTERM, SIGINT) ends the
// window as its close box does; the others are the link's.
void onSocket(Dialog *hwndDlg, int fd)
{
    if (fd == stopsig_fd()) {
        stopsig_take();
        exitMainDialog(hwndDlg);
        return;
    }
    peerport_onSocket(fd);
}

void onCommand(Dialog *hwndDlg, int id)
{
    switch (id) {
    case IDC_M1: startMessage(hwndDlg, 1, zarnf.msg1Buf); break;
    case IDC_M2: startMessage(hwndDlg, 2, zarnf.msg2Buf); break;
    case IDC_M3: startMessage(hwndDlg, 3, zarnf.msg3Buf); break;
    case IDC_M4: startMessage(hwndDlg, 4, zarnf.msg4Buf); break;
    case IDC_M5: startMessage(hwndDlg, 5, zarnf.msg5Buf); break;
    case IDC_M6: startMessage(hwndDlg, 6, zarnf.msg6Buf); break;
    case IDC_CLEAR: clearStation(hwndDlg); break;
    case IDC_TUNE: toggleTune(hwndDlg); break;
    case IDC_PAUSE: togglePause(hwndDlg); break;
    case IDC_OPEN: openOrClose(hwndDlg); break;
    case IDC_SETUP: runSetup(hwndDlg); break;
    case IDC_HELP: showHelp(hwndDlg); break;
    case IDC_EXIT: exitMainDialog(hwndDlg); break;
    case IDCANCEL: clearStation(hwndDlg); break; // Escape stops the sending at once
    default: break; // Enter (id 1) does nothing
    }
}

void onTimer(unsigned timerId)
{
    if (timerId == CLOCK_TIMER)
        station_clockWoke();
}

// The speed arrows: one step within the speed's limits, then the speed is
// applied (also when it did not change).
void onSpeedArrows(Dialog *hwndDlg, unsigned code)
{
    if (g_potLock)
        return;
    const ZarnSettings &zs = zarnf.zarnState;
    uint8_t speed = zs.speed;
    if (code == DLG_SB_LINEUP && speed < zs.minwpm + zs.wpmrange)
        ++speed;
    else if (code == DLG_SB_LINEDOWN && speed > zs.minwpm)
        --speed;
    station_keepSpeed(speed);
    act_speed(speed);
    dlg_setUInt(hwndDlg, IDC_WPM, speed);
    focusSendBox(hwndDlg);
}

} // namespace

void mainDlg_openAtStart() { openAtStart = true; }

void mainDlg_end(int status) { exitMainDialog(g_hMainDlg, status); }

intptr_t MainDlgProc(Dialog *hwndDlg, unsigned uMsg, uintptr_t wParam, intptr_t)
{
    switch (uMsg) {
    case DLG_CHAR:
        act_typed(static_cast<uint8_t>(wParam));
        return 1;
    case DLG_SIZE: // the dialog layer gives the room to the echo line and the send box
        return 1;
    case DLG_CLOSE:
        exitMainDialog(hwndDlg);
        return 1;
    case DLG_RBUTTON: // on the window's own surface
        showWindowMenu(hwndDlg);
        return 1;
    case DLG_INIT:
        initMainDialog(hwndDlg);
        return 1;
    case DLG_COMMAND:
        onCommand(hwndDlg, static_cast<int>(wParam & 0xFFFF));
        return 1;
    case DLG_TIMER:
        onTimer(static_cast<unsigned>(wParam));
        return 1;
    case DLG_VSCROLL:
        onSpeedArrows(hwndDlg, static_cast<unsigned>(wParam & 0xFFFF));
        return 1;
    case DLG_SOCKET:
        onSocket(hwndDlg, static_cast<int>(wParam));
        return 1;
    default:
        return 0;
    }
}
