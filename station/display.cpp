// SPDX-License-Identifier: GPL-3.0-or-later
// The view port: each show_* call to the installed view, the states and the
// connect log to the journal, and the link's state and the Open's outcome to
// the service manager's reports.
#include "display.h"

#include "journal.h"
#include "keyer/zarnmgr.h"
#include "ports.h"
#include "svcreport.h"

namespace {

// Calls the member fn of view with args, when it has one.
template <typename Fn, typename... Args> void onView(const StationView *view, Fn StationView::*fn, const Args &...args)
{
    if (view && view->*fn)
        (view->*fn)(args...);
}

// The same on the view installed with the ports.
template <typename Fn, typename... Args> void toView(Fn StationView::*fn, const Args &...args)
{
    onView(ports().view, fn, args...);
}

} // namespace

void view_statusMarks(const StationView *view, uint8_t bits)
{
    onView(view, &StationView::mark, MARK_BUSY, (bits & ZARN_ST_BUSY) != 0);
    onView(view, &StationView::mark, MARK_BREAKIN, (bits & ZARN_ST_BREAKIN) != 0);
    onView(view, &StationView::mark, MARK_TUNE, (bits & ZARN_ST_TUNE) != 0);
    onView(view, &StationView::mark, MARK_WAIT, (bits & ZARN_ST_WAIT) != 0);
}

void view_echo(const StationView *view, uint8_t ch) { onView(view, &StationView::echo, charText(ch)); }

void view_speed(const StationView *view, unsigned wpm) { onView(view, &StationView::speed, wpm); }

void view_paddles(const StationView *view, uint8_t bits)
{
    char text[3] = "  ";
    if (bits & 0x02)
        text[0] = 'L';
    if (bits & 0x01)
        text[1] = 'R';
    onView(view, &StationView::paddles, std::string(text));
}

void view_playout(const StationView *view, const PlayoutFigures &f)
{
    onView(view, &StationView::playout, static_cast<double>(f.delayUs) / 1000, static_cast<double>(f.spreadUs) / 1000,
           unsigned{f.late});
}

// The three states an unattended station's journal follows.
void show_localKeyer(const std::string &text)
{
    toView(&StationView::localKeyer, text);
    journal_state("Local keyer", text);
}

void show_remoteKeyer(const std::string &text)
{
    toView(&StationView::remoteKeyer, text);
    journal_state("Remote keyer", text);
}

void show_network(const std::string &text)
{
    toView(&StationView::network, text);
    journal_state("Network", text);
    svcreport_changed();
}

void show_statusMarks(uint8_t bits) { view_statusMarks(ports().view, bits); }

void show_marksCleared()
{
    for (ViewMark mark : {MARK_BUSY, MARK_WAIT, MARK_BREAKIN, MARK_TUNE})
        toView(&StationView::mark, mark, false);
}
void show_tuneButton(bool on) { toView(&StationView::tuneButton, on); }
void show_pauseButton(bool on) { toView(&StationView::pauseButton, on); }
// Every Open ends with it: the first one tells the service manager whether
// the station serves.
void show_openButton(bool open)
{
    toView(&StationView::openButton, open);
    svcreport_opened(open);
}
void show_heartbeat(bool mark) { toView(&StationView::heartbeat, mark); }

void show_secureLink(const std::string &key) { toView(&StationView::secureLink, key); }
void show_echo(uint8_t ch) { view_echo(ports().view, ch); }
void show_speed(unsigned wpm) { view_speed(ports().view, wpm); }
void show_speedLocked(bool locked) { toView(&StationView::speedLocked, locked); }
void show_speedAtMost(unsigned wpm) { toView(&StationView::speedAtMost, wpm); }
void show_roundTrip(double ms) { toView(&StationView::roundTrip, ms); }
void show_pushbutton(int number, bool held) { toView(&StationView::pushbutton, number, held); }

void show_logLine(const std::string &text)
{
    toView(&StationView::logText, text);
    journal_log(text);
}

void show_sent(const std::string &text)
{
    if (!text.empty())
        toView(&StationView::sent, text);
}
void show_unsent(int count) { toView(&StationView::unsent, count); }

void show_tick() { toView(&StationView::tick); }

void show_messageBox(const std::string &text, const std::string &title, ViewBox look)
{
    toView(&StationView::messageBox, text, title, look);
}

std::string charText(uint8_t ch) { return ch ? std::string(1, static_cast<char>(ch)) : std::string(); }
