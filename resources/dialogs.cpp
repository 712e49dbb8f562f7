// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog templates, as data.
#include "dialogs.h"

#include "ids.h"

namespace {

// Describes five dialog windows as constant tables, with no code that runs on them here. Each
// control table is private to this file and has one row per control; a DlgTemplate at the end
// joins that table to the window's id, title, size, style and row count, and is what the rest of
// the program sees. Row order carries meaning besides position: it sets the Tab order and keeps a
// label or group next to the box it names. Coordinates count from the dialog's own corner, so a
// row that moves or grows must still fit the size given in its DlgTemplate.
constexpr unsigned EDIT = CS_BORDER | CS_TABSTOP;
// These shorthands are bit masks, so a row can add flags with | but cannot take one away. That is
// why the read-only echo line spells out CS_BORDER and leaves CS_TABSTOP off instead of starting
// from EDIT. BUTTON, like LIST and BOX further down, is just CS_TABSTOP; the separate names let
// one kind of control change without touching the others.
constexpr unsigned BUTTON = CS_TABSTOP;

// The send box is the first Tab stop, so the keyboard starts there; the echo
// line only shows what the keyers echo. The three status labels are live:
// a screen reader speaks their changes. The speed arrows step the number
// in the speed box before them. A larger window gives its room to
// the two: the controls below them keep to the bottom edge, the speed
// controls and the buttons at the right to the right edge.
const CtlTemplate mainControls[] = {
    {IDC_ECHO, CTL_EDIT, "", 4, 4, 160, 12, CS_BORDER | CS_AUTOHSCROLL | CS_BOUNDED | CS_READONLY | CS_GROW_W, "Echo line"},
    {IDC_SEND, CTL_EDIT, "", 4, 20, 160, 24, EDIT | CS_MULTILINE | CS_VSCROLL | CS_AUTOVSCROLL | CS_BOUNDED | CS_GROW_W | CS_GROW_H, "Send box"},
    {IDC_MSGS_GROUP, CTL_GROUP, "Msgs", 4, 48, 56, 40, CS_MOVE_Y},
    {IDC_M1, CTL_BUTTON, "M1", 8, 60, 16, 12, BUTTON | CS_MOVE_Y},
    {IDC_M2, CTL_BUTTON, "M2", 24, 60, 16, 12, BUTTON | CS_MOVE_Y},
    {IDC_M3, CTL_BUTTON, "M3", 40, 60, 16, 12, BUTTON | CS_MOVE_Y},
    {IDC_M4, CTL_BUTTON, "M4", 8, 72, 16, 12, BUTTON | CS_MOVE_Y},
    {IDC_M5, CTL_BUTTON, "M5", 24, 72, 16, 12, BUTTON | CS_MOVE_Y},
    {IDC_M6, CTL_BUTTON, "M6", 40, 72, 16, 12, BUTTON | CS_MOVE_Y},
    {IDC_CONTROL_GROUP, CTL_GROUP, "Control", 64, 48, 56, 40, CS_MOVE_Y},
    {IDC_CLEAR, CTL_BUTTON, "Clear", 68, 60, 24, 12, BUTTON | CS_MOVE_Y},
    {IDC_TUNE, CTL_BUTTON, "Tune", 92, 60, 24, 12, BUTTON | CS_MOVE_Y},
    {IDC_PAUSE, CTL_BUTTON, "Pause", 68, 72, 24, 12, BUTTON | CS_MOVE_Y},
    {IDC_OPEN, CTL_BUTTON, "Open", 92, 72, 24, 12, BUTTON | CS_MOVE_Y},
    {IDC_WPM_GROUP, CTL_GROUP, "WPM", 124, 48, 40, 32, CS_MOVE_Y | CS_MOVE_X},
    {IDC_WPM, CTL_EDIT, "", 128, 60, 20, 12, EDIT | CS_NUMBER | CS_MULTILINE | CS_AUTOHSCROLL | CS_WANTRETURN | CS_MOVE_Y | CS_MOVE_X},
    {IDC_WPM_ARROWS, CTL_SCROLLBAR, "", 148, 56, 11, 20, CS_SPIN | CS_MOVE_Y | CS_MOVE_X, "WPM up and down"},
    {IDC_HELP, CTL_BUTTON, "Help", 136, 84, 28, 12, BUTTON | CS_MOVE_Y | CS_MOVE_X},
    {IDC_LOCAL_STATUS, CTL_STATIC, "", 4, 92, 92, 8, CS_LIVE | CS_MOVE_Y, "Local keyer"},
    {IDC_BUSY, CTL_STATIC, "", 100, 92, 20, 8, CS_MOVE_Y, "Busy mark"},
    {IDC_SETUP, CTL_BUTTON, "Setup", 136, 100, 28, 12, BUTTON | CS_MOVE_Y | CS_MOVE_X},
    {IDC_REMOTE_STATUS, CTL_STATIC, "", 4, 104, 92, 8, CS_LIVE | CS_MOVE_Y, "Remote keyer"},
    {IDC_WAIT, CTL_STATIC, "", 100, 104, 20, 8, CS_MOVE_Y, "Wait mark"},
    {IDC_NET_STATUS, CTL_STATIC, "", 4, 116, 92, 8, CS_LIVE | CS_MOVE_Y, "Network"},
    {IDC_PADDLE, CTL_STATIC, "", 100, 116, 16, 8, CS_CENTER | CS_MOVE_Y, "Paddles"},
    {IDC_HEARTBEAT, CTL_STATIC, "", 120, 116, 12, 8, CS_CENTER | CS_QUIET | CS_MOVE_Y, "Heartbeat"},
    // The keyer's break-in and tune states, in the free room right of the
    // busy and wait marks.
    {IDC_BREAKIN_MARK, CTL_STATIC, "", 120, 92, 16, 8, CS_MOVE_Y, "Break-in mark"},
    {IDC_TUNE_MARK, CTL_STATIC, "", 120, 104, 16, 8, CS_MOVE_Y, "Key-down mark"},
    // The secure link and its key, in the free room under the network status.
    {IDC_SECURE_MARK, CTL_STATIC, "", 4, 124, 92, 8, CS_MOVE_Y, "Secure link mark"},
    {IDC_EXIT, CTL_BUTTON, "Exit", 136, 116, 28, 12, BUTTON | CS_MOVE_Y | CS_MOVE_X},
};

// Works out to CS_BORDER | CS_TABSTOP | CS_AUTOHSCROLL. The IP address box uses it as well as the
// small numeric boxes, so a flag added here reaches them all: CS_NUMBER, which the main window's
// WPM box has, would then also apply to a field that must take dots.
constexpr unsigned SETTING = EDIT | CS_AUTOHSCROLL;
// For the combo boxes. Their height in the table is not the room the closed box takes: the Keyer
// Mode list starts at 96 and is 80 high, which ends at 176, past its group's bottom at 112 and
// even past the dialog's 154. Do not cut these heights down to fit the group.
constexpr unsigned LIST = CS_TABSTOP;
// The three network radio buttons do not use this; their style is 0, so they carry no CS_TABSTOP.
// Enable PTT and Letter Paddle sit inside the Mode Register frame but come much later in the
// table, so Tab reaches them after the network fields and not with their neighbours.
constexpr unsigned BOX = CS_TABSTOP; // check box

// The focusable controls are in their Tab order, which follows the layout:
// the groups column by column, top to bottom, each group's controls as they
// read; Cancel and Done last. Every label stands just before the box it
// names. The focus starts on Cancel (setupdlg.cpp).
const CtlTemplate setupControls[] = {
    {IDC_SET_KEYER_GROUP, CTL_GROUP, "Keyer Settings", 4, 4, 116, 76, 0},
    {IDC_SET_RATIO_LABEL, CTL_STATIC, "Ratio", 32, 16, 28, 8, 0},
    {IDC_SET_RATIO, CTL_EDIT, "", 8, 16, 20, 12, SETTING},
    {IDC_SET_COMP_LABEL, CTL_STATIC, "Comp", 32, 32, 28, 8, 0},
    {IDC_SET_COMP, CTL_EDIT, "", 8, 32, 20, 12, SETTING},
    {IDC_SET_XTND_LABEL, CTL_STATIC, "1stExt", 32, 48, 28, 8, 0},
    {IDC_SET_XTND, CTL_EDIT, "", 8, 48, 20, 12, SETTING},
    {IDC_SET_SAMPLE_LABEL, CTL_STATIC, "Sample", 32, 64, 28, 8, 0},
    {IDC_SET_SAMPLE, CTL_EDIT, "", 8, 64, 20, 12, SETTING},
    {IDC_SET_WEIGHT_LABEL, CTL_STATIC, "Weight", 88, 16, 28, 8, 0},
    {IDC_SET_WEIGHT, CTL_EDIT, "", 64, 16, 20, 12, SETTING},
    {IDC_SET_LEADIN_LABEL, CTL_STATIC, "LeadIn", 88, 32, 28, 8, 0},
    {IDC_SET_LEADIN, CTL_EDIT, "", 64, 32, 20, 12, SETTING},
    {IDC_SET_TAIL_LABEL, CTL_STATIC, "Tail", 88, 48, 28, 8, 0},
    {IDC_SET_TAIL, CTL_EDIT, "", 64, 48, 20, 12, SETTING},
    {IDC_SET_FARNS_LABEL, CTL_STATIC, "Farns", 88, 64, 28, 8, 0},
    {IDC_SET_FARNS, CTL_EDIT, "", 64, 64, 20, 12, SETTING},
    {IDC_SET_MODE_GROUP, CTL_GROUP, "Keyer Mode", 4, 84, 80, 28, 0},
    {IDC_SET_MODE, CTL_COMBO, "", 8, 96, 68, 80, LIST},
    {IDC_SET_DEFAULTS, CTL_BUTTON, "Defaults", 88, 92, 32, 16, BUTTON},
    {IDC_SET_HANG_GROUP, CTL_GROUP, "Paddle Hang", 4, 116, 80, 28, 0},
    {IDC_SET_HANG, CTL_COMBO, "", 8, 128, 68, 76, LIST},
    {IDC_SET_MODEREG_GROUP, CTL_GROUP, "Mode Register", 124, 4, 68, 108, 0},
    {IDC_SET_SWAP, CTL_CHECK, "Swap", 132, 16, 56, 8, BOX},
    {IDC_SET_AUTOSPACE, CTL_CHECK, "AutoSpace", 132, 28, 56, 8, BOX},
    {IDC_SET_CTSPACING, CTL_CHECK, "CT Spacing", 132, 40, 56, 8, BOX},
    {IDC_SET_PADDLEDOG, CTL_CHECK, "Paddle Dog", 132, 52, 56, 8, BOX},
    {IDC_SET_PADDLEECHO, CTL_CHECK, "Paddle Echo", 132, 64, 56, 8, BOX},
    {IDC_SET_SERIALECHO, CTL_CHECK, "Serial Echo", 132, 76, 56, 8, BOX},
    {IDC_SET_ENABLEPTT, CTL_CHECK, "Enable PTT", 132, 88, 56, 8, BOX},
    {IDC_SET_LETTERPADDLE, CTL_CHECK, "Letter Paddle", 132, 100, 56, 10, BOX},
    {IDC_SET_PORT_GROUP, CTL_GROUP, "Local Zarn Port", 92, 116, 100, 28, 0},
    {IDC_SET_PORT, CTL_COMBO, "", 96, 128, 44, 140, LIST},
    {IDC_SET_PORTENABLE, CTL_CHECK, "Enable", 148, 128, 40, 10, BOX},
    {IDC_SET_POT_GROUP, CTL_GROUP, "Speed Pot", 196, 4, 84, 60, 0},
    {IDC_SET_MAXWPM_LABEL, CTL_STATIC, "Max WPM", 228, 16, 40, 8, 0},
    {IDC_SET_MAXWPM, CTL_EDIT, "", 204, 16, 20, 12, SETTING},
    {IDC_SET_MINWPM_LABEL, CTL_STATIC, "Min WPM", 228, 32, 40, 8, 0},
    {IDC_SET_MINWPM, CTL_EDIT, "", 204, 32, 20, 12, SETTING},
    {IDC_SET_POTLOCK, CTL_CHECK, "Pot Lock", 204, 48, 48, 10, BOX},
    {IDC_SET_SIDETONE_GROUP, CTL_GROUP, "Sidetone", 196, 68, 84, 44, 0},
    {IDC_SET_PADDLEONLY, CTL_CHECK, "Paddle Only", 204, 80, 64, 10, BOX},
    {IDC_SET_FREQ_LABEL, CTL_STATIC, "Freq", 256, 92, 20, 8, 0},
    {IDC_SET_FREQ, CTL_COMBO, "", 204, 92, 48, 100, LIST},
    {IDC_SET_OUTPUT_GROUP, CTL_GROUP, "Output Setup", 196, 116, 84, 28, 0},
    {IDC_SET_OUTPUT, CTL_COMBO, "", 200, 128, 76, 80, LIST},
    {IDC_SET_NET_GROUP, CTL_GROUP, "Network I/F", 284, 4, 76, 128, 0},
    {IDC_SET_NETOFF, CTL_RADIO, "Network Off", 288, 16, 56, 10, 0},
    {IDC_SET_NETCLIENT, CTL_RADIO, "Net Client", 288, 28, 56, 10, 0},
    {IDC_SET_NETSERVER, CTL_RADIO, "Net Server", 288, 40, 56, 10, 0},
    {IDC_SET_IPADDR_LABEL, CTL_STATIC, "IP Address", 288, 52, 40, 8, 0},
    {IDC_SET_IPADDR, CTL_EDIT, "", 288, 60, 68, 12, SETTING},
    {IDC_SET_IPPORT_LABEL, CTL_STATIC, "IP Port", 320, 76, 32, 8, 0},
    {IDC_SET_IPPORT, CTL_EDIT, "", 288, 76, 28, 12, SETTING},
    {IDC_SET_IPOVERRIDE, CTL_CHECK, "IP Addr Override", 288, 92, 68, 10, BOX},
    {IDC_SET_REMOTESIDETONE, CTL_CHECK, "Remote Sidetone", 288, 104, 68, 10, BOX},
    {IDC_SET_ROLE, CTL_COMBO, "", 288, 116, 68, 72, LIST, "Station role"},
    {IDC_CANCEL, CTL_BUTTON, "Cancel", 284, 136, 36, 16, BUTTON},
    {IDC_SET_DONE, CTL_BUTTON, "Done", 324, 136, 36, 16, BUTTON},
};

// The focusable controls are in their Tab order, which follows the layout:
// the message, the token buttons as they read, the argument and its three
// buttons, then Restore, Save and Cancel. The focus starts on Save
// (msgeditdlg.cpp).
const CtlTemplate msgEditControls[] = {
    {IDC_MSG_TEXT, CTL_EDIT, "", 12, 4, 216, 28, EDIT | CS_MULTILINE | CS_VSCROLL | CS_AUTOVSCROLL, "Message text"},
    {IDC_MSG_INSERT_GROUP, CTL_GROUP, "Insert Buffered Command", 12, 36, 216, 72, 0},
    {IDC_MSG_SETPTT, CTL_BUTTON, "Set PTT", 24, 48, 40, 16, BUTTON},
    {IDC_MSG_CLEARPTT, CTL_BUTTON, "Clear PTT", 72, 48, 40, 16, BUTTON},
    {IDC_MSG_MERGE, CTL_BUTTON, "Merge", 120, 48, 40, 16, BUTTON},
    {IDC_MSG_CANCELWPM, CTL_BUTTON, "Cancel WPM", 168, 48, 52, 16, BUTTON},
    {IDC_MSG_ARG_GROUP, CTL_GROUP, "Buffered Command with Argument", 20, 68, 196, 32, 0},
    {IDC_MSG_ARG, CTL_EDIT, "", 32, 80, 20, 12, EDIT, "Argument"},
    {IDC_MSG_SETWPM, CTL_BUTTON, "Set WPM", 64, 80, 40, 16, BUTTON},
    {IDC_MSG_SETKEY, CTL_BUTTON, "Set Key", 116, 80, 40, 16, BUTTON},
    {IDC_MSG_SETWAIT, CTL_BUTTON, "Set Wait", 168, 80, 40, 16, BUTTON},
    {IDC_MSG_TITLE, CTL_STATIC, "", 16, 120, 40, 8, 0, "Message number"},
    {IDC_MSG_RESTORE, CTL_BUTTON, "Restore", 80, 116, 44, 16, BUTTON},
    {IDC_MSG_SAVE, CTL_BUTTON, "Save", 132, 116, 44, 16, BUTTON},
    {IDC_MSG_CANCEL, CTL_BUTTON, "Cancel", 184, 116, 44, 16, BUTTON},
};

// Below the three lines of old, the licence and the help page's place (a
// read-only box, so that the path can be selected and copied).
const CtlTemplate aboutControls[] = {
    {IDC_ABOUT_OK, CTL_BUTTON, "OK", 112, 90, 45, 15, BUTTON},
    {IDC_ABOUT_TITLE, CTL_STATIC, "", 52, 8, 200, 8, CS_CENTER, "Program"},
    {IDC_ABOUT_VERSION, CTL_STATIC, "", 52, 24, 200, 8, CS_CENTER, "Version"},
    {IDC_ABOUT_OS, CTL_STATIC, "", 52, 40, 200, 8, CS_CENTER, "Operating system"},
    {IDC_ABOUT_ICON, CTL_ICON, "8001", 12, 12, 32, 28, CS_CENTER | CS_BORDER, "Vantrel icon"},
    {IDC_ABOUT_LICENCE, CTL_STATIC, "", 52, 56, 200, 8, CS_CENTER, "Licence"},
    {IDC_ABOUT_HELP_LABEL, CTL_STATIC, "Help page", 12, 74, 38, 8, 0},
    {IDC_ABOUT_HELP, CTL_EDIT, "", 52, 72, 200, 12, CS_BORDER | CS_TABSTOP | CS_AUTOHSCROLL | CS_READONLY},
};

// A key line is a secret: it shows only in its own box, which the operator
// copies from and pastes into. The name is of a key to make (Enter in its
// box makes it) or to remove.
const CtlTemplate secureControls[] = {
    {IDC_SEC_NAME_LABEL, CTL_STATIC, "Name", 8, 10, 40, 8, 0},
    {IDC_SEC_NAME, CTL_EDIT, "", 50, 8, 56, 12, EDIT | CS_AUTOHSCROLL},
    {IDC_SEC_MAKE, CTL_BUTTON, "Make key", 113, 7, 56, 14, BUTTON},
    {IDC_SEC_REMOVE, CTL_BUTTON, "Remove key", 176, 7, 56, 14, BUTTON},
    {IDC_SEC_LINE_LABEL, CTL_STATIC, "Key line", 8, 28, 40, 8, 0},
    {IDC_SEC_LINE, CTL_EDIT, "", 50, 26, 182, 12, EDIT | CS_AUTOHSCROLL},
    {IDC_SEC_COPY, CTL_BUTTON, "Copy", 50, 42, 56, 14, BUTTON},
    {IDC_SEC_PASTE, CTL_BUTTON, "Paste", 113, 42, 56, 14, BUTTON},
    {IDC_SEC_ADD, CTL_BUTTON, "Add key", 176, 42, 56, 14, BUTTON},
    {IDC_SEC_CLOSE, CTL_BUTTON, "Close", 176, 112, 56, 14, BUTTON},
    {IDC_SEC_KEYS_LABEL, CTL_STATIC, "Keys", 8, 64, 40, 8, 0},
    {IDC_SEC_KEYS, CTL_STATIC, "", 50, 64, 182, 8, 0, "Keys in link.keys"},
    {IDC_SEC_RESULT, CTL_STATIC, "", 8, 78, 224, 8, 0, "Result"},
    {IDC_SEC_HINT1, CTL_STATIC, "A remote side takes every key it lists; a control point", 8, 92, 224, 8, 0},
    {IDC_SEC_HINT2, CTL_STATIC, "presents its first. Keys count from the next Open.", 8, 100, 224, 8, 0},
};

// Takes the array by reference so that the compiler deduces N from its type; the 30 rows of
// mainControls give 30. A row added or removed therefore corrects the count by itself, and passing
// a plain pointer does not compile instead of giving a wrong number. The parameter has no name
// because only its type is used.
template <size_t N> constexpr int countOf(const CtlTemplate (&)[N]) { return static_cast<int>(N); }

} // namespace

// The only one of the five with sizing styles, and the only one whose rows use the CS_GROW and
// CS_MOVE flags. If the window becomes 50 units wider, the send box goes from 160 to 210 and Exit
// moves from x 136 to 186, so the gap at the right stays 6. A new row below the send box needs
// CS_MOVE_Y, or the growing box would cover it. The lowest row now ends at 124 + 8 = 132 of 134,
// so another line needs a taller window. External linkage comes from the extern declaration in
// dialogs.h; a const object without it would be local to this file.
const DlgTemplate dlgMain = {
    IDD_MAIN, "Zarn Remote Control", 6, 18, 170, 134, DS_SIZABLE | DS_MINMAX, mainControls, countOf(mainControls),
};

// The frames and the bottom buttons end at x 360 (284 + 76 and 324 + 36) and y 152 (136 + 16),
// which leaves 6 and 2 units of margin. The Station role box has a ninth entry as its name because
// a check box, not a label or group, stands before it in the table; the other lists here follow
// their label or group directly.
const DlgTemplate dlgSetup = {
    IDD_SETUP, "Local and Remote Zarn Setup", 6, 18, 366, 154, 0, setupControls, countOf(setupControls),
};

// Save is the first row though it stands at the bottom, so it comes first in the Tab order, then
// the text. Inside the frames the rows run from right to left: Cancel WPM at x 168, then Merge at
// 120, Clear PTT at 72 and Set PTT at 24. The argument frame lies within the insert frame, ending
// at 68 + 32 = 100 against 108, so moving the outer one means moving both.
const DlgTemplate dlgMsgEdit = {
    IDD_MSGEDIT, "Message Editor", 6, 18, 238, 138, 0, msgEditControls, countOf(msgEditControls),
};

// The only template with DS_SYSMODAL. The help path's box is read-only like the main window's echo
// line but keeps CS_TABSTOP, so that the keyboard can reach it to select the path. The title,
// version, system and licence lines start with empty text, and their ninth entry names them.
const DlgTemplate dlgAbout = {
    IDD_ABOUT, "About Vantrel", 6, 18, 260, 112, DS_SYSMODAL, aboutControls, countOf(aboutControls),
};

const DlgTemplate dlgSecure = {
    IDD_SECURE, "Secure link", 6, 18, 240, 132, 0, secureControls, countOf(secureControls),
};
