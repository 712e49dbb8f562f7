// The dialog templates, as data.
#include "dialogs.h"

#include "ids.h"

namespace {

constexpr unsigned EDIT = CS_BORDER | CS_TABSTOP;
constexpr unsigned BUTTON = CS_TABSTOP;

const CtlTemplate mainControls[] = {
    {IDC_ECHO, CTL_EDIT, "", 4, 4, 160, 12, EDIT | CS_AUTOHSCROLL | CS_BOUNDED},
    {IDC_SEND, CTL_EDIT, "", 4, 20, 160, 24, EDIT | CS_MULTILINE | CS_VSCROLL | CS_AUTOVSCROLL | CS_BOUNDED},
    {IDC_MSGS_GROUP, CTL_GROUP, "Msgs", 4, 48, 56, 40, 0},
    {IDC_M1, CTL_BUTTON, "M1", 8, 60, 16, 12, BUTTON},
    {IDC_M2, CTL_BUTTON, "M2", 24, 60, 16, 12, BUTTON},
    {IDC_M3, CTL_BUTTON, "M3", 40, 60, 16, 12, BUTTON},
    {IDC_M4, CTL_BUTTON, "M4", 8, 72, 16, 12, BUTTON},
    {IDC_M5, CTL_BUTTON, "M5", 24, 72, 16, 12, BUTTON},
    {IDC_M6, CTL_BUTTON, "M6", 40, 72, 16, 12, BUTTON},
    {IDC_CONTROL_GROUP, CTL_GROUP, "Control", 64, 48, 56, 40, 0},
    {IDC_CLEAR, CTL_BUTTON, "Clear", 68, 60, 24, 12, BUTTON},
    {IDC_TUNE, CTL_BUTTON, "Tune", 92, 60, 24, 12, BUTTON},
    {IDC_PAUSE, CTL_BUTTON, "Pause", 68, 72, 24, 12, BUTTON},
    {IDC_OPEN, CTL_BUTTON, "Open", 92, 72, 24, 12, BUTTON},
    {IDC_WPM_GROUP, CTL_GROUP, "WPM", 124, 48, 40, 32, 0},
    {IDC_WPM, CTL_EDIT, "", 128, 60, 20, 12, EDIT | CS_NUMBER | CS_MULTILINE | CS_AUTOHSCROLL | CS_WANTRETURN},
    {IDC_WPM_ARROWS, CTL_SCROLLBAR, "", 148, 56, 11, 20, 0},
    {IDC_HELP, CTL_BUTTON, "Help", 136, 84, 28, 12, BUTTON},
    {IDC_LOCAL_STATUS, CTL_STATIC, "", 4, 92, 92, 8, 0},
    {IDC_BUSY, CTL_STATIC, "", 100, 92, 20, 8, 0},
    {IDC_SETUP, CTL_BUTTON, "Setup", 136, 100, 28, 12, BUTTON},
    {IDC_REMOTE_STATUS, CTL_STATIC, "", 4, 104, 92, 8, 0},
    {IDC_WAIT, CTL_STATIC, "", 100, 104, 20, 8, 0},
    {IDC_NET_STATUS, CTL_STATIC, "", 4, 116, 92, 8, 0},
    {IDC_PADDLE, CTL_STATIC, "", 100, 116, 16, 8, CS_CENTER},
    {IDC_HEARTBEAT, CTL_STATIC, "", 120, 116, 12, 8, CS_CENTER},
    // The keyer's break-in and tune states, in the free room right of the
    // busy and wait marks.
    {IDC_BREAKIN_MARK, CTL_STATIC, "", 120, 92, 16, 8, 0},
    {IDC_TUNE_MARK, CTL_STATIC, "", 120, 104, 16, 8, 0},
    {IDC_EXIT, CTL_BUTTON, "Exit", 136, 116, 28, 12, BUTTON},
};

} // namespace

const DlgTemplate dlgMain = {
    IDD_MAIN, "Zarn Remote Control", 6, 18, 170, 134, DS_SIZABLE | DS_MINMAX,
    mainControls, static_cast<int>(sizeof mainControls / sizeof mainControls[0]),
};
