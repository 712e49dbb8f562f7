// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers of the dialogs, their controls and the program icon.
#pragma once

enum : int {
    IDD_MAIN = 1001,
    IDD_SETUP = 1002,
    IDD_MSGEDIT = 1003,
    IDD_ABOUT = 1004,
    IDD_SECURE = 1005,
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
    IDC_SECURE_MARK = 4069,  // "Secure: NAME" while the link is secure, with the key's name
};

// The main window's right-click menu.
enum : int {
    IDM_ABOUT = 4201,
    IDM_SECURE_LINK = 4202,
    IDM_KEYED_LOG = 4203,   // keeps the keyed log, or stops it
};

// The ids a dialog manager sends for Enter and Escape.
enum : int { IDC_OK = 1, IDC_CANCEL = 2 };

// Keyer setup dialog (dialog 1002). Each edit box has a label of its own.
enum : int {
    IDC_SET_KEYER_GROUP = 4027,
    IDC_SET_RATIO = 4013,
    IDC_SET_RATIO_LABEL = 4028,
    IDC_SET_COMP = 4014,
    IDC_SET_COMP_LABEL = 4030,
    IDC_SET_XTND = 4017,
    IDC_SET_XTND_LABEL = 4032,
    IDC_SET_SAMPLE = 4018,
    IDC_SET_SAMPLE_LABEL = 4034,
    IDC_SET_WEIGHT = 4021,
    IDC_SET_WEIGHT_LABEL = 4029,
    IDC_SET_LEADIN = 4022,
    IDC_SET_LEADIN_LABEL = 4031,
    IDC_SET_TAIL = 4023,
    IDC_SET_TAIL_LABEL = 4033,
    IDC_SET_FARNS = 4024,
    IDC_SET_FARNS_LABEL = 4035,
    IDC_SET_MODE_GROUP = 4036,
    IDC_SET_MODE = 4025,          // keyer mode list
    IDC_SET_HANG_GROUP = 4037,
    IDC_SET_HANG = 4026,          // paddle hang list
    IDC_SET_DEFAULTS = 4064,
    IDC_SET_MODEREG_GROUP = 4044,
    IDC_SET_SWAP = 4038,
    IDC_SET_AUTOSPACE = 4039,
    IDC_SET_CTSPACING = 4040,
    IDC_SET_PADDLEDOG = 4041,
    IDC_SET_PADDLEECHO = 4042,
    IDC_SET_SERIALECHO = 4043,
    IDC_SET_ENABLEPTT = 4063,
    IDC_SET_LETTERPADDLE = 4085,
    IDC_SET_POT_GROUP = 4048,
    IDC_SET_MAXWPM = 4045,
    IDC_SET_MAXWPM_LABEL = 4049,
    IDC_SET_MINWPM = 4046,
    IDC_SET_MINWPM_LABEL = 4050,
    IDC_SET_POTLOCK = 4047,
    IDC_SET_SIDETONE_GROUP = 4052,
    IDC_SET_PADDLEONLY = 4051,
    IDC_SET_FREQ = 4053,          // sidetone list
    IDC_SET_FREQ_LABEL = 4054,
    IDC_SET_OUTPUT_GROUP = 4066,
    IDC_SET_OUTPUT = 4020,        // output set-up list
    IDC_SET_PORT_GROUP = -1,
    IDC_SET_PORT = 4068,          // local port list
    IDC_SET_PORTENABLE = 4073,
    IDC_SET_NET_GROUP = 4058,
    IDC_SET_NETOFF = 4055,
    IDC_SET_NETCLIENT = 4056,
    IDC_SET_NETSERVER = 4057,
    IDC_SET_IPADDR = 4059,
    IDC_SET_IPADDR_LABEL = 4061,
    IDC_SET_IPPORT = 4060,
    IDC_SET_IPPORT_LABEL = 4062,
    IDC_SET_IPOVERRIDE = 4083,
    IDC_SET_REMOTESIDETONE = 4082,
    IDC_SET_ROLE = 4088,          // station role list
    IDC_SET_DONE = 4067,
};

// Message editor (dialog 1003).
enum : int {
    IDC_MSG_TEXT = 4027,          // the message
    IDC_MSG_INSERT_GROUP = 4029,
    IDC_MSG_SETPTT = 4033,
    IDC_MSG_CLEARPTT = 4032,
    IDC_MSG_MERGE = 4031,
    IDC_MSG_CANCELWPM = 4030,
    IDC_MSG_ARG_GROUP = 4044,
    IDC_MSG_ARG = 4037,           // the argument number
    IDC_MSG_SETWPM = 4036,
    IDC_MSG_SETKEY = 4035,
    IDC_MSG_SETWAIT = 4034,
    IDC_MSG_TITLE = 4048,         // "Message N"
    IDC_MSG_RESTORE = 4028,
    IDC_MSG_SAVE = IDC_OK,
    IDC_MSG_CANCEL = 4050,
};

// About box (dialog 1004).
enum : int {
    IDC_ABOUT_OK = IDC_OK,
    IDC_ABOUT_TITLE = 4052,
    IDC_ABOUT_VERSION = 4044,
    IDC_ABOUT_OS = 4049,
    IDC_ABOUT_ICON = 4050,
    IDC_ABOUT_LICENCE = 4090,     // the licence
    IDC_ABOUT_HELP_LABEL = 4054,  // "Help page"
    IDC_ABOUT_HELP = 4055,        // where the help page lies
};

// Secure link dialog (dialog 1005).
enum : int {
    IDC_SEC_NAME_LABEL = 4101,
    IDC_SEC_NAME = 4102,          // the new key's name
    IDC_SEC_MAKE = 4103,
    IDC_SEC_LINE_LABEL = 4104,
    IDC_SEC_LINE = 4105,          // a key line "NAME HEX"
    IDC_SEC_COPY = 4106,
    IDC_SEC_PASTE = 4107,
    IDC_SEC_ADD = 4108,
    IDC_SEC_CLOSE = 4109,
    IDC_SEC_KEYS_LABEL = 4110,
    IDC_SEC_KEYS = 4111,          // the names in link.keys
    IDC_SEC_RESULT = 4112,        // what the last button did
    IDC_SEC_HINT1 = 4113,
    IDC_SEC_HINT2 = 4114,
    IDC_SEC_REMOVE = 4115,        // takes the key named in the Name box out of link.keys
};
