// SPDX-License-Identifier: GPL-3.0-or-later
// The view port: each show_* call to the installed view, and the states and
// the connect log to the journal.
#include "display.h"

#include "journal.h"
#include "keyer/zarnmgr.h"

#include <atomic>

namespace {

std::atomic<const StationView *> installed{nullptr}; // the front end's view; none in tests without a window

// Calls the view's member fn with args, when a view with it is installed.
template <typename Fn, typename... Args> void toView(Fn StationView::*fn, const Args &...args)
{
    const StationView *view = installed.load();
    if (view && view->*fn)
        (view->*fn)(args...);
}

} // namespace

void view_install(const StationView *view) { installed.store(view); }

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
}

void show_statusMarks(uint8_t bits)
{
    toView(&StationView::mark, MARK_BUSY, (bits & ZARN_ST_BUSY) != 0);
    toView(&StationView::mark, MARK_BREAKIN, (bits & ZARN_ST_BREAKIN) != 0);
    toView(&StationView::mark, MARK_TUNE, (bits & ZARN_ST_BUTTONS) != 0);
    toView(&StationView::mark, MARK_WAIT, (bits & ZARN_ST_WAIT) != 0);
}

void show_marksCleared()
{
    for (ViewMark mark : {MARK_BUSY, MARK_WAIT, MARK_BREAKIN, MARK_TUNE})
        toView(&StationView::mark, mark, false);
}
void show_tuneButton(bool on) { toView(&StationView::tuneButton, on); }
void show_pauseButton(bool on) { toView(&StationView::pauseButton, on); }
void show_openButton(bool open) { toView(&StationView::openButton, open); }
void show_heartbeat(bool mark) { toView(&StationView::heartbeat, mark); }
void show_paddles(const std::string &text) { toView(&StationView::paddles, text); }
void show_secureLink(const std::string &key) { toView(&StationView::secureLink, key); }
void show_echo(uint8_t ch) { toView(&StationView::echo, charText(ch)); }
void show_speed(unsigned wpm) { toView(&StationView::speed, wpm); }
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

void show_messageBox(const std::string &text, const std::string &title, ViewBox look)
{
    toView(&StationView::messageBox, text, title, look);
}

std::string charText(uint8_t ch) { return ch ? std::string(1, static_cast<char>(ch)) : std::string(); }
