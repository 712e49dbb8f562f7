// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: start-up, typed characters, the buttons (Setup and Help
// among them), the window's menu on a right click (the about box and the
// secure link dialog), the speed arrows, the heartbeat tick, and the stop
// signals.
#include "maindlg.h"

#include "aboutdlg.h"
#include "consoleconf.h"
#include "keyedlog.h"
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
#include "station/keyerstate.h"
#include "station/msgsender.h"
#include "station/peerport.h"
#include "station/station.h"

#include <algorithm>
#include <iterator>
#include <vector>
#include <string>

namespace {

bool openAtStart = false; // an unattended station opens as its window starts

// The message buttons: message number n is sent by its button and its key.
using MessageBuffer = char (StationConfig::*)[MSG_BUF_SIZE];
struct MessageButton {
    int id;
    int number;
    MessageBuffer text;
};
const MessageButton messageButtons[] = {
    {IDC_M1, 1, &StationConfig::msg1Buf}, {IDC_M2, 2, &StationConfig::msg2Buf}, {IDC_M3, 3, &StationConfig::msg3Buf},
    {IDC_M4, 4, &StationConfig::msg4Buf}, {IDC_M5, 5, &StationConfig::msg5Buf}, {IDC_M6, 6, &StationConfig::msg6Buf},
};

// The window's keys: each does what pressing its button, or its speed
// arrow, does.
struct WindowKey {
    unsigned key;
    const char *name; // as the help page names it
    unsigned msg;     // DLG_COMMAND (param: a button) or DLG_VSCROLL (param: the arrow's code)
    unsigned param;
};
const WindowKey windowKeys[] = {
    {DLG_KEY_F1, "F1", DLG_COMMAND, IDC_M1},
    {DLG_KEY_F1 + 1, "F2", DLG_COMMAND, IDC_M2},
    {DLG_KEY_F1 + 2, "F3", DLG_COMMAND, IDC_M3},
    {DLG_KEY_F1 + 3, "F4", DLG_COMMAND, IDC_M4},
    {DLG_KEY_F1 + 4, "F5", DLG_COMMAND, IDC_M5},
    {DLG_KEY_F1 + 5, "F6", DLG_COMMAND, IDC_M6},
    {DLG_KEY_PAGE_UP, "Page Up", DLG_VSCROLL, DLG_SB_LINEUP},
    {DLG_KEY_PAGE_DOWN, "Page Down", DLG_VSCROLL, DLG_SB_LINEDOWN},
    {DLG_KEY_CTRL_UP, "Ctrl+Up", DLG_VSCROLL, DLG_SB_LINEUP},
    {DLG_KEY_CTRL_DOWN, "Ctrl+Down", DLG_VSCROLL, DLG_SB_LINEDOWN},
};
std::string shownCaption;  // the main window's caption as last set

void focusSendBox(Dialog *hwndDlg) { dlg_focus(hwndDlg, IDC_SEND); }

// The link's sockets are watched by the window's event loop (DLG_SOCKET).
void watchLinkSocket(int fd, unsigned what)
{
    const unsigned events =
        ((what & PEER_WATCH_READ) ? DLG_SOCK_READ : 0u) | ((what & PEER_WATCH_WRITE) ? DLG_SOCK_WRITE : 0u);
    dlg_watchSocket(g_hMainDlg, fd, events);
}

// The speed arrows step between the pot's lowest and highest speeds.
void showSpeedLimits(Dialog *hwndDlg)
{
    const ZarnSettings &zs = zarnf.zarnState;
    dlg_setArrowRange(hwndDlg, IDC_WPM_ARROWS, zs.minwpm, zs.minwpm + zs.wpmrange);
}

// A configuration whose output set-up names no keying output (a first
// start's) would key nothing on a real keyer: in memory it keys output 1
// with the sidetone until the operator chooses in Setup. The file keeps its
// bytes until something saves the record.
void chooseKeyingOutput()
{
    StationConfig cfg = zarnf;
    cfg.zarnState = zarn_withKeyingOutput(cfg.zarnState);
    if (cfg.zarnState.pincfg != zarnf.zarnState.pincfg)
        station_applyConfig(cfg, ConfigReach::MEMORY);
}

// Two stations of a link on one desktop are told apart by their titles: with
// the network on, the caption names the station's role. Set when it
// changes (the start, a Done in Setup).
void showCaption(Dialog *hwndDlg)
{
    std::string caption = dlgMain.caption;
    if (zarnf.netCfg & NETCFG_MODE_MASK)
        caption += std::string(" - ") + stationRoleName();
    if (caption != shownCaption)
        dlg_setCaption(hwndDlg, caption);
    shownCaption = caption;
}

// The console's own settings (consoleconf.h): the keyed log kept or not,
// and the window where it was.
void applyConsoleConf(Dialog *hwndDlg)
{
    const ConsoleConf conf = consoleConf_load();
    keyedlog_setOn(conf.keyedLog);
    if (conf.placed)
        dlg_setPlace(hwndDlg, conf.window);
}

// The window's place and size, for the next start of this station.
void rememberPlace(Dialog *hwndDlg)
{
    DlgPlace place;
    if (!dlg_getPlace(hwndDlg, &place))
        return;
    ConsoleConf conf = consoleConf_load();
    conf.placed = true;
    conf.window = place;
    consoleConf_save(conf);
}

// The window menu's switch: the keyed log is kept from now on, or no
// longer, and the console remembers it. The connect log says so, and where
// the log goes (its last line, and its first, are these).
void toggleKeyedLog()
{
    const bool keep = !keyedlog_isOn();
    if (!keep)
        show_logLine("\r\nThe log of what is keyed stops: " + keyedlog_path());
    keyedlog_setOn(keep);
    if (keep)
        show_logLine("\r\nThe log of what is keyed goes to " + keyedlog_path());
    ConsoleConf conf = consoleConf_load();
    conf.keyedLog = keep;
    consoleConf_save(conf);
}

// Start-up: input controls, configuration, speed box, state, labels and the
// heartbeat timer.
void initMainDialog(Dialog *hwndDlg)
{
    subclassInputControls(hwndDlg);
    loadConfigFile();
    chooseKeyingOutput();
    showSpeedLimits(hwndDlg);
    g_hMainDlg = hwndDlg;
    mainDlg_showMessageTips();
    applyConsoleConf(hwndDlg);
    station_windowShown();
    consoleView_windowReady();
    if (stopsig_fd() >= 0)
        dlg_watchSocket(hwndDlg, stopsig_fd(), DLG_SOCK_READ);
    peerport_watchSocketsWith(watchLinkSocket);
    shownCaption = dlgMain.caption;
    showCaption(hwndDlg);
    if (openAtStart)
        station_open();
}

// Something can key what the operator sends: the local keyer is attached,
// or the link is up.
bool somethingKeys() { return keyer_isOpen() || g_Connected; }

// A message button starts its message, through the operator's gate. While
// nothing can key it the press is refused, as typing is, with a line in the
// connect log that says why: a run started now would wait unseen and be
// keyed the moment Open is pressed.
void startMessage(Dialog *hwndDlg, int number, const char *msgBuf)
{
    if (act_gateOpen() && !somethingKeys())
        show_logLine("\r\nM" + std::to_string(number) + " not sent: neither the keyer nor the link is open");
    else
        act_startMessage(number, msgBuf);
    focusSendBox(hwndDlg);
}

void clearStation(Dialog *hwndDlg)
{
    keyedlog_flush();
    consoleView_clearSendBox();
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
    rememberPlace(hwndDlg);
    peerport_exit();
    dlg_end(hwndDlg, status);
}

void runSetup(Dialog *hwndDlg)
{
    dlg_run(&dlgSetup, hwndDlg, KeyerSetup, 0);
    showSpeedLimits(hwndDlg);
    showCaption(hwndDlg);
    focusSendBox(hwndDlg);
}

// The help page in the desktop's browser; when nothing can show it, a
// message box says where the page is.
void showHelp(Dialog *hwndDlg)
{
    if (!dlg_openHelp(szHelpName))
        dlg_messageBox(hwndDlg, "No program could show the help page. It is " + szHelpName, "Help", MB_OK);
    focusSendBox(hwndDlg);
}

// A right click on the window's surface (or the menu key) opens its menu:
// the about box, the secure link's keys, and the keyed log's switch.
void showWindowMenu(Dialog *hwndDlg)
{
    const DlgMenuItem items[] = {
        {IDM_ABOUT, "About Vantrel"},
        {IDM_SECURE_LINK, "Secure link..."},
        {IDM_KEYED_LOG, keyedlog_isOn() ? "Stop the log of what is keyed" : "Keep a log of what is keyed"},
    };
    switch (dlg_popupMenu(hwndDlg, items, static_cast<int>(std::size(items)))) {
    case IDM_ABOUT: dlg_run(&dlgAbout, hwndDlg, AboutDlgProc, 0); break;
    case IDM_SECURE_LINK: dlg_run(&dlgSecure, hwndDlg, SecureLinkDlgProc, 0); break;
    case IDM_KEYED_LOG: toggleKeyedLog(); break;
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
    for (const MessageButton &m : messageButtons) {
        if (m.id == id) {
            startMessage(hwndDlg, m.number, zarnf.*m.text);
            return;
        }
    }
    switch (id) {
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

// The speed arrows: one step, kept within the speed's limits (a speed that
// lies outside them comes to the nearest), then the speed is applied (also
// when it did not change).
void onSpeedArrows(Dialog *hwndDlg, unsigned code)
{
    if (g_potLock)
        return;
    const ZarnSettings &zs = zarnf.zarnState;
    int speed = zs.speed;
    if (code == DLG_SB_LINEUP)
        ++speed;
    else if (code == DLG_SB_LINEDOWN)
        --speed;
    const auto wpm = static_cast<uint8_t>(std::clamp(speed, int{zs.minwpm}, zs.minwpm + zs.wpmrange));
    station_keepSpeed(wpm);
    act_speed(wpm);
    dlg_setUInt(hwndDlg, IDC_WPM, wpm);
    focusSendBox(hwndDlg);
}

// A key of the window's: true when it is one.
bool onKey(Dialog *hwndDlg, unsigned key)
{
    for (const WindowKey &k : windowKeys) {
        if (k.key != key)
            continue;
        if (k.msg == DLG_COMMAND)
            onCommand(hwndDlg, static_cast<int>(k.param));
        else
            onSpeedArrows(hwndDlg, k.param);
        return true;
    }
    return false;
}

const char *keyNameOf(int buttonId)
{
    for (const WindowKey &k : windowKeys)
        if (k.msg == DLG_COMMAND && static_cast<int>(k.param) == buttonId)
            return k.name;
    return "";
}

// A message as its button's tip shows it: its lines (a tab a blank), each
// cut into lines of at most TIP_LINE characters at its blanks (a word
// longer than that stays whole), so that a line break of the tip always
// stands for a blank or one of the message's own.
std::string tipText(const char *msg)
{
    enum { TIP_LINE = 60 };
    std::string text, line;
    auto endLine = [&] {
        text += (text.empty() ? "" : "\n") + line;
        line.clear();
    };
    for (size_t i = 0; i < MSG_BUF_SIZE && msg[i]; ++i) {
        const char c = msg[i] == '\t' ? ' ' : msg[i];
        if (c == '\r')
            continue;
        if (c == '\n') {
            endLine();
            continue;
        }
        const size_t blank = line.size() >= TIP_LINE ? line.rfind(' ') : std::string::npos;
        if (blank != std::string::npos) {
            const std::string rest = line.substr(blank + 1);
            line.resize(blank);
            endLine();
            line = rest;
        }
        line += c;
    }
    endLine();
    return text;
}

} // namespace

void mainDlg_openAtStart() { openAtStart = true; }

void mainDlg_end(int status) { exitMainDialog(g_hMainDlg, status); }

void mainDlg_showMessageTips()
{
    Dialog *main = g_hMainDlg;
    for (const MessageButton &m : messageButtons) {
        const char *msg = zarnf.*m.text;
        const std::string head = std::string(keyNameOf(m.id)) + " sends message " + std::to_string(m.number);
        dlg_setTip(main, m.id, msg[0] ? head + ":\n" + tipText(msg) : head + ", which is empty");
    }
}

std::vector<std::string> mainDlg_keyNames()
{
    std::vector<std::string> names;
    for (const WindowKey &k : windowKeys)
        names.emplace_back(k.name);
    return names;
}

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
    case DLG_KEY:
        return onKey(hwndDlg, static_cast<unsigned>(wParam)) ? 1 : 0;
    default:
        return 0;
    }
}
