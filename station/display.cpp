// SPDX-License-Identifier: GPL-3.0-or-later
// The station's writes to its main window.
#include "display.h"

#include "appstate.h"
#include "journal.h"
#include "platform/dialog.h"
#include "resources/ids.h"
#include "sendbox.h"

namespace {

void setText(int id, const std::string &text) { dlg_setText(g_hMainDlg, id, text); }

void setMark(int id, bool on, const char *text) { setText(id, on ? text : " "); }

} // namespace

// The three states an unattended station's journal follows.
void show_localKeyer(const std::string &text)
{
    setText(IDC_LOCAL_STATUS, text);
    journal_state("Local keyer", text);
}

void show_remoteKeyer(const std::string &text)
{
    setText(IDC_REMOTE_STATUS, text);
    journal_state("Remote keyer", text);
}

void show_network(const std::string &text)
{
    setText(IDC_NET_STATUS, text);
    journal_state("Network", text);
}

void show_busy(bool on) { setMark(IDC_BUSY, on, "Busy"); }
void show_wait(bool on) { setMark(IDC_WAIT, on, "Wait"); }
void show_breakIn(bool on) { setMark(IDC_BREAKIN_MARK, on, "BrkIn"); }
void show_tune(bool on) { setMark(IDC_TUNE_MARK, on, "Tune"); }
void show_tuneButton(bool on) { setText(IDC_TUNE, on ? "Off" : "Tune"); }
void show_pauseButton(bool on) { setText(IDC_PAUSE, on ? "Go" : "Pause"); }
void show_heartbeat(bool mark) { setMark(IDC_HEARTBEAT, mark, "+"); }
void show_paddles(const std::string &text) { setText(IDC_PADDLE, text); }
void show_echo(uint8_t ch) { dlg_editReplaceSel(g_hMainDlg, IDC_ECHO, charText(ch)); }
void show_speed(unsigned wpm) { dlg_setUInt(g_hMainDlg, IDC_WPM, wpm); }
void show_roundTrip(double ms) { dlg_showRoundTrip(g_hMainDlg, IDC_NET_STATUS, ms); }
void show_secureLink(const std::string &key) { setMark(IDC_SECURE_MARK, !key.empty(), ("Secure: " + key).c_str()); }

void show_pushbutton(int number, bool held)
{
    static const int ids[] = {IDC_M1, IDC_M2, IDC_M3, IDC_M4};
    if (number < 1 || number > 4)
        return;
    setText(ids[number - 1], held ? "X" : "M" + std::to_string(number));
}
