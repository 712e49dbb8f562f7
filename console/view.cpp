// SPDX-License-Identifier: GPL-3.0-or-later
// The station's view on the main window's controls.
#include "view.h"

#include "keyedlog.h"
#include "platform/mainthread.h"
#include "resources/ids.h"
#include "sendbox.h"
#include "station/display.h"

#include <algorithm>

// Carries out the station's display calls as writes to the main window's controls.
// consoleView_install hands the station a table of the functions below, and a call through it ends
// in one or more dialog-layer calls. The functions share just the window pointer, which is null
// until it is set and is read afresh on each call.
std::atomic<Dialog *> g_hMainDlg{nullptr};

namespace {

void setText(int id, const std::string &text) { dlg_setText(g_hMainDlg, id, text); }

void localKeyer(const std::string &text) { setText(IDC_LOCAL_STATUS, text); }
void remoteKeyer(const std::string &text) { setText(IDC_REMOTE_STATUS, text); }
void network(const std::string &text) { setText(IDC_NET_STATUS, text); }

// A mark shows its word while on, a blank while off.
void mark(ViewMark which, bool on)
{
    struct Mark {
        int id;
        const char *text;
    };
    // Indexed by ViewMark, so the rows must keep the enum's order, and a new mark needs its row
    // here.
    static const Mark marks[] = {
        {IDC_BUSY, "Busy"},        // MARK_BUSY
        {IDC_WAIT, "Wait"},        // MARK_WAIT
        {IDC_BREAKIN_MARK, "BrkIn"}, // MARK_BREAKIN
        {IDC_TUNE_MARK, "Tune"},   // MARK_TUNE
    };
    const Mark &m = marks[which];
    setText(m.id, on ? m.text : " ");
}

void tuneButton(bool on) { setText(IDC_TUNE, on ? "Off" : "Tune"); }
void pauseButton(bool on) { setText(IDC_PAUSE, on ? "Go" : "Pause"); }
void openButton(bool open) { setText(IDC_OPEN, open ? "Close" : "Open"); }
void heartbeat(bool on) { setText(IDC_HEARTBEAT, on ? "+" : " "); }
void paddles(const std::string &text) { setText(IDC_PADDLE, text); }
void secureLink(const std::string &key) { setText(IDC_SECURE_MARK, key.empty() ? " " : "Secure: " + key); }
void echo(const std::string &text) { dlg_editReplaceSel(g_hMainDlg, IDC_ECHO, text); }
void speed(unsigned wpm) { dlg_setUInt(g_hMainDlg, IDC_WPM, wpm); }
void speedLocked(bool locked) { dlg_enable(g_hMainDlg, IDC_WPM, !locked); }
void speedAtMost(unsigned wpm)
{
    if (dlg_getUInt(g_hMainDlg, IDC_WPM) > wpm)
        dlg_setUInt(g_hMainDlg, IDC_WPM, wpm);
}
void roundTrip(double ms) { dlg_showRoundTrip(g_hMainDlg, IDC_NET_STATUS, ms); }
void playout(double delayMs, double spreadMs, unsigned late)
{
    dlg_showPlayout(g_hMainDlg, IDC_NET_STATUS, delayMs, spreadMs, late);
}

// Buttons count from 1, the table from 0: number 3 writes to IDC_M3, "X" while held and "M3" once
// released. Numbers outside 1 to 4 are ignored.
void pushbutton(int number, bool held)
{
    static const int ids[] = {IDC_M1, IDC_M2, IDC_M3, IDC_M4};
    if (number < 1 || number > 4)
        return;
    setText(ids[number - 1], held ? "X" : "M" + std::to_string(number));
}

// The send box's keyed text and connect log. Each change of the box and of
// this record runs on the main thread as one (mt_call), whichever thread
// asks: a message run's text and a log line never come between them.
SendBoxRuns sendBoxRuns(dlg_tail(CS_MULTILINE).most);

void appendToSendBox(const std::string &text)
{
    Dialog *main = g_hMainDlg;
    dlg_editSetSel(main, IDC_SEND, DLG_SEL_END, DLG_SEL_END);
    dlg_editReplaceSel(main, IDC_SEND, text);
}

void logText(const std::string &text)
{
    mt_call([&] {
        appendToSendBox(text);
        sendBoxRuns.logged(text);
        keyedlog_logText(text);
    });
}

// Keyed text after a connect log line starts a line of its own.
void sent(const std::string &text)
{
    mt_call([&] {
        if (const std::string lineBreak = sendBoxRuns.beforeKeyed(); !lineBreak.empty())
            appendToSendBox(lineBreak);
        appendToSendBox(text);
        sendBoxRuns.keyed(text);
        keyedlog_sent(text);
    });
}

// The newest keyed characters go, whatever log text came after them.
void unsent(int count)
{
    mt_call([&] {
        keyedlog_unsent(count);
        const SendBoxRuns::Span span = sendBoxRuns.takeBack(count);
        if (span.length == 0)
            return;
        Dialog *main = g_hMainDlg;
        int start = 0, end = 0;
        dlg_editSetSel(main, IDC_SEND, DLG_SEL_END, 0);
        dlg_editGetSel(main, IDC_SEND, &start, &end);
        const int to = std::max(0, end - span.after);
        dlg_editSetSel(main, IDC_SEND, std::max(0, to - span.length), to);
        dlg_editReplaceSel(main, IDC_SEND, "");
    });
}

void messageBox(const std::string &text, const std::string &title, ViewBox look)
{
    dlg_messageBox(nullptr, text, title, look == BOX_WARNING ? MB_ICONEXCLAMATION : MB_OK);
}

const StationView mainWindowView = {
    localKeyer, remoteKeyer, network, mark, tuneButton, pauseButton, openButton, heartbeat,
    paddles, secureLink, echo, speed, roundTrip, pushbutton, logText, sent, unsent, messageBox,
    keyedlog_tick, playout, speedLocked, speedAtMost,
};

// The clock's wake-up, as the main window's timer. Main thread.
std::atomic<int64_t> wakeUp{CLOCK_NEVER}; // the wake-up asked for, to be armed once the window exists

// Longest wait the timer takes at once: with no wake-up asked for, it
// wakes this seldom, and asks again.
constexpr int64_t LONGEST_WAIT_MS = 3600 * 1000;

void armTimer(int64_t at)
{
    Dialog *main = g_hMainDlg;
    if (!main)
        return;
    const int64_t left = at == CLOCK_NEVER ? LONGEST_WAIT_MS : (at - STEADY_CLOCK.now() + 999) / 1000;
    dlg_setTimer(main, CLOCK_TIMER, static_cast<int>(std::clamp<int64_t>(left, 1, LONGEST_WAIT_MS)));
}

void wakeAt(int64_t at)
{
    wakeUp = at;
    armTimer(at);
}

const ClockPort windowClock = {STEADY_CLOCK.now, wakeAt};

} // namespace

StationPorts consolePorts() { return {nullptr, nullptr, &mainWindowView, &windowClock}; }

void consoleView_windowReady() { armTimer(wakeUp); }

void consoleView_clearSendBox()
{
    mt_call([] {
        Dialog *main = g_hMainDlg;
        dlg_editSetSel(main, IDC_SEND, DLG_SEL_END, 0);
        dlg_editReplaceSel(main, IDC_SEND, "");
        sendBoxRuns.cleared();
    });
}
