// The keyer event handler: the one place where the local keyer's status,
// speed-pot, echo and paddle reports enter the station. By the link state and
// the station role it shows an event, acts on it, relays it to the peer, or
// drops it; the keyer's pushbuttons start stored messages.
//
// Thread context: the keyer's receive thread, which reads no further byte
// until the handler returns. Window updates go through the dialog layer,
// which runs them on the main thread while the receive thread waits.
#include "appstate.h"
#include "config.h"
#include "keyer/zarnmgr.h"
#include "link/packet.h"
#include "msgsender.h"
#include "platform/dialog.h"
#include "resources/ids.h"
#include "sendbox.h"

#include <cstring>

namespace {

bool isControlPoint() { return stationRole() == ROLE_CONTROLPOINT; }
bool isRemoteSide() { return stationRole() == ROLE_REMOTESIDE; }

// A pushbutton report of a Zarn2: the first button held marks its message
// button "X" and starts its message; no button held restores the captions.
void pushbuttons(int bits)
{
    struct Button {
        int bit;
        int id;
        const char *msg;
    };
    const Button buttons[] = {
        {0x01, IDC_M1, zarnf.msg1Buf},
        {0x02, IDC_M2, zarnf.msg2Buf},
        {0x04, IDC_M3, zarnf.msg3Buf},
        {0x10, IDC_M4, zarnf.msg4Buf},
    };
    Dialog *main = g_hMainDlg;
    for (const Button &b : buttons) {
        if (bits & b.bit) {
            dlg_setText(main, b.id, "X");
            startMessageRun(1, b.msg);
            return;
        }
    }
    dlg_setText(main, IDC_M1, "M1");
    dlg_setText(main, IDC_M2, "M2");
    dlg_setText(main, IDC_M3, "M3");
    dlg_setText(main, IDC_M4, "M4");
}

void showStatusMarks(int bits)
{
    Dialog *main = g_hMainDlg;
    dlg_setText(main, IDC_BUSY, (bits & ZARN_ST_BUSY) ? "Busy" : " ");
    dlg_setText(main, IDC_WAIT, (bits & ZARN_ST_WAIT) ? "Wait" : " ");
}

void onStatus(int bits)
{
    g_zarnStatus = static_cast<uint8_t>(bits);
    if (operatorGateOpen() && g_isZarn2 && (bits & ZARN_ST_BUTTONS)) {
        pushbuttons(bits);
    } else if (g_Connected) {
        if (!isControlPoint()) // a control point shows the peer's status instead
            sendPacket(PKT_STATUS, static_cast<uint8_t>(bits), 0, nullptr);
    } else {
        if (bits & ZARN_ST_BREAKIN)
            stopMessageRun();
        showStatusMarks(bits);
    }
}

void applySpeed(int wpm)
{
    dlg_setUInt(g_hMainDlg, IDC_WPM, static_cast<unsigned>(wpm));
    zarn_wpm(static_cast<uint8_t>(wpm));
}

void onSpeedPot(int wpm)
{
    g_zarnSpeedPot = static_cast<uint8_t>(wpm);
    if (!g_potLock)
        return;
    if (!g_Connected) {
        applySpeed(wpm);
    } else if (isControlPoint()) {
        sendPacket(PKT_WPM, static_cast<uint8_t>(wpm), 0, nullptr);
        applySpeed(wpm);
    } else if (!isRemoteSide()) {
        applySpeed(wpm);
    }
}

void showEcho(int ch)
{
    dlg_editReplaceSel(g_hMainDlg, IDC_ECHO, charText(static_cast<uint8_t>(ch)));
}

void onEcho(int ch)
{
    if (!g_Connected) {
        showEcho(ch);
    } else if (isControlPoint()) {
        sendPacket(PKT_CHAR, static_cast<uint8_t>(ch), 0, nullptr);
    } else if (isRemoteSide()) {
        sendPacket(PKT_ECHO, static_cast<uint8_t>(ch), 0, nullptr);
    } else {
        sendPacket(PKT_CHAR, static_cast<uint8_t>(ch), 0, nullptr);
        showEcho(ch);
    }
}

void onPaddle(int bits)
{
    char sbuf[3] = "  ";
    uint8_t pdlbits = 0;
    if (bits & 0x02) {
        sbuf[0] = 'L';
        pdlbits = 2;
    }
    if (bits & 0x01) {
        sbuf[1] = 'R';
        pdlbits = 1;
    }
    if (!g_Connected || (zarnf.netCfg & NETCFG_LETTER_PADDLE))
        return;
    sendPacket(PKT_DIRECTKEY, pdlbits, 0, nullptr);
    dlg_setText(g_hMainDlg, IDC_PADDLE, sbuf);
}

// The keyer went away (pulled out, powered off): the operator reads why in
// the connect log, and the station treats the keyer as closed until Close.
void onLineGone(int err)
{
    const std::string why = err ? std::strerror(err) : "the device hung up";
    connectLog("\r\nLocal Zarn lost: " + zarn_linePath() + ": " + why);
    dlg_setText(g_hMainDlg, IDC_LOCAL_STATUS, "Local Zarn Closed");
}

} // namespace

uint32_t zarn_CallBack(int lCmd, int lParam)
{
    const int v = lParam & 0xFF;
    switch (lCmd) {
    case ZARN_EV_STATUS: onStatus(v); return 1;
    case ZARN_EV_SPEEDPOT: onSpeedPot(v); return 1;
    case ZARN_EV_ECHO: onEcho(v); return 1;
    case ZARN_EV_PADDLE: onPaddle(v); return 0;
    case ZARN_EV_LINEGONE: onLineGone(lParam); return 0;
    default: return 0;
    }
}
