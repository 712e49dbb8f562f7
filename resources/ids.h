// Numbers of the dialogs, their controls and the program icon.
#pragma once

enum : int {
    IDD_MAIN = 1001,
    IDD_SETUP = 1002,
    IDD_MSGEDIT = 1003,
    IDD_ABOUT = 1004,
    IDI_VANTREL = 8001,
};

// Main window (dialog 1001).
enum : int {
    IDC_ECHO = 4001,      // echo line
    IDC_SEND = 4003,      // send box and connect log
    IDC_MSGS_GROUP = 4017,
    IDC_M1 = 4002,
    IDC_M2 = 4004,
    IDC_M3 = 4005,
    IDC_M4 = 4006,
    IDC_M5 = 4008,
    IDC_M6 = 4007,
    IDC_CONTROL_GROUP = 4018,
    IDC_CLEAR = 4029,
    IDC_TUNE = 4009,
    IDC_PAUSE = 4010,
    IDC_OPEN = 4011,
    IDC_WPM_GROUP = 4014,
    IDC_WPM = 4012,       // speed box
    IDC_WPM_ARROWS = 4054,
    IDC_HELP = 4086,
    IDC_LOCAL_STATUS = 4078,
    IDC_BUSY = 4072,
    IDC_SETUP = 4019,
    IDC_REMOTE_STATUS = 4079,
    IDC_WAIT = 4071,
    IDC_NET_STATUS = 4076,
    IDC_PADDLE = 4084,
    IDC_HEARTBEAT = 4081,
    IDC_EXIT = 4080,
    IDC_TUNE_MARK = 4066,    // "Tune" while the keyer reports key down
    IDC_BREAKIN_MARK = 4067, // "BrkIn" while the keyer reports break-in
};

// The ids a dialog manager sends for Enter and Escape.
enum : int { IDC_OK = 1, IDC_CANCEL = 2 };
