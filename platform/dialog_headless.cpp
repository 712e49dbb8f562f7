// SPDX-License-Identifier: GPL-3.0-or-later
// The headless backend: controls as plain state, driven by the line protocol
// on standard input, reported on standard output.
#include "dialog_headless.h"
#include "dialog_backend.h"
#include "mainthread.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <poll.h>
#include <sstream>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct HlControl {
    const CtlTemplate *t;
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::vector<std::string> entries; // list entries
    int selected = -1;                // list selection
    int selStart = 0, selEnd = 0;     // edit selection
};

struct HlDialog {
    std::vector<HlControl> ctls;
};

struct HlTimer {
    Dialog *dlg;
    int id;
    int periodMs;
    Clock::time_point next;
};

// A descriptor a dialog watches. Every dlg_watchSocket() call makes a new
// watch with a serial of its own, so that readiness polled for a watch that
// has since been ended or replaced finds no watch and is dropped.
struct HlWatch {
    Dialog *dlg;
    int fd;
    unsigned events;        // DLG_SOCK_* bits asked for
    uint64_t serial;
    bool handling = false;  // its DLG_SOCKET is being handled: not polled meanwhile
};

// A watch found ready by a poll, and the DLG_SOCK_* bits it is ready for.
struct HlReady {
    uint64_t serial;
    unsigned bits;
};

std::vector<Dialog *> stack;       // open dialogs, topmost last
std::vector<HlTimer> timers;
std::vector<HlWatch> watches;
uint64_t lastSerial = 0;           // of the newest watch
uint64_t polls = 0;                // polls made so far, nested loops' included
int wakeFd = -1;                   // eventfd: a call was queued for the main thread
Clock::time_point sleepUntil;      // "sleep": no input is read before this
// Set when the station keeps a journal: no output lines then.
void (*journalEvent)(const std::string &) = nullptr;
void (*journalBeforeWait)() = nullptr;

constexpr size_t MAX_LINE = 64 * 1024; // the longest input line taken, before its newline

// Standard input on its way to lines. Each byte read is looked at once, and a
// line too long to take is never kept whole.
struct Input {
    int fd = 0;            // standard input; -1 when unattended: nothing is read
    std::string buf;       // bytes read; the next line begins at start
    size_t start = 0;
    size_t scanned = 0;    // buf holds no newline from start up to here
    bool skipping = false; // a line too long to take is dropped up to its newline
    bool eof = false;      // standard input has ended
};
Input input;

HlControl &ctl(Dialog *dlg, int id)
{
    auto *d = static_cast<HlDialog *>(dlg->impl);
    for (HlControl &c : d->ctls)
        if (c.t->id == id)
            return c;
    return d->ctls.front(); // the front end passes ids of the template only
}

HlControl *findCtl(Dialog *dlg, int id)
{
    if (!dlg_control(dlg, id))
        return nullptr;
    return &ctl(dlg, id);
}

void out(const std::string &line)
{
    if (journalEvent)
        return;
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void complain(const std::string &what)
{
    std::fprintf(stderr, "vantrel-headless: %s\n", what.c_str());
    std::fflush(stderr);
}

std::string prefix(const char *event, Dialog *dlg, int id)
{
    return std::string(event) + " " + std::to_string(dlg_templateId(dlg)) + " " + std::to_string(id) + " ";
}

void showText(Dialog *dlg, const HlControl &c) { out(prefix("text", dlg, c.t->id) + headless_escape(c.text)); }

const char *kindName(CtlKind k)
{
    static const char *names[] = {"edit", "button", "check", "radio", "group", "static", "scrollbar", "combo", "icon"};
    return names[k];
}

// ---- backend functions -------------------------------------------------

void hlCreate(Dialog *dlg)
{
    auto *d = new HlDialog;
    for (int i = 0; i < dlg->tpl->count; ++i) {
        HlControl c;
        c.t = &dlg->tpl->controls[i];
        c.text = c.t->text ? c.t->text : "";
        d->ctls.push_back(c);
    }
    dlg->impl = d;
    stack.push_back(dlg);
    out("open " + std::to_string(dlg_templateId(dlg)));
    for (const HlControl &c : d->ctls)
        showText(dlg, c);
}

void hlShow(Dialog *) {}

void hlEnded(Dialog *dlg)
{
    std::erase_if(watches, [&](const HlWatch &w) { return w.dlg == dlg; });
    out("end " + std::to_string(dlg_templateId(dlg)) + " " + std::to_string(dlg->result));
}

void hlDestroy(Dialog *dlg)
{
    std::erase_if(timers, [&](const HlTimer &t) { return t.dlg == dlg; });
    std::erase(stack, dlg);
    delete static_cast<HlDialog *>(dlg->impl);
    dlg->impl = nullptr;
}

void hlSetText(Dialog *dlg, int id, const std::string &text)
{
    HlControl &c = ctl(dlg, id);
    c.text = text;
    c.selStart = c.selEnd = 0;
    showText(dlg, c);
}

std::string hlGetText(Dialog *dlg, int id) { return ctl(dlg, id).text; }

int hlTextLength(Dialog *dlg, int id) { return static_cast<int>(ctl(dlg, id).text.size()); }

void hlEnable(Dialog *dlg, int id, bool on)
{
    ctl(dlg, id).enabled = on;
    out(prefix("enable", dlg, id) + (on ? "1" : "0"));
}

bool hlIsEnabled(Dialog *dlg, int id) { return ctl(dlg, id).enabled; }

void hlCheck(Dialog *dlg, int id, bool on)
{
    ctl(dlg, id).checked = on;
    out(prefix("check", dlg, id) + (on ? "1" : "0"));
}

bool hlIsChecked(Dialog *dlg, int id) { return ctl(dlg, id).checked; }

void hlListAdd(Dialog *dlg, int id, const std::string &entry) { ctl(dlg, id).entries.push_back(entry); }

void hlListSelect(Dialog *dlg, int id, int index)
{
    HlControl &c = ctl(dlg, id);
    c.selected = index;
    c.text = index >= 0 ? c.entries[static_cast<size_t>(index)] : "";
    out(prefix("select", dlg, id) + std::to_string(index));
}

int hlListSelection(Dialog *dlg, int id) { return ctl(dlg, id).selected; }

int hlListCount(Dialog *dlg, int id) { return static_cast<int>(ctl(dlg, id).entries.size()); }

void hlFocus(Dialog *, int) {}

void hlEditSetSel(Dialog *dlg, int id, int start, int end)
{
    HlControl &c = ctl(dlg, id);
    c.selStart = start;
    c.selEnd = end;
}

void hlEditGetSel(Dialog *dlg, int id, int *start, int *end)
{
    *start = ctl(dlg, id).selStart;
    *end = ctl(dlg, id).selEnd;
}

// Replaces the selection of c by text and puts the caret behind it.
void replaceSel(HlControl &c, const std::string &text)
{
    c.text.replace(static_cast<size_t>(c.selStart), static_cast<size_t>(c.selEnd - c.selStart), text);
    c.selStart = c.selEnd = c.selStart + static_cast<int>(text.size());
}

// Text that a bounded edit gets at its end shows as just that text: a box
// that fills for hours costs the same per character. Any other change shows
// the whole text.
void hlEditReplaceSel(Dialog *dlg, int id, const std::string &text)
{
    HlControl &c = ctl(dlg, id);
    const bool appends = (c.t->style & CS_BOUNDED) && c.selStart == c.selEnd && c.selEnd == static_cast<int>(c.text.size());
    replaceSel(c, text);
    if (appends)
        out(prefix("append", dlg, id) + headless_escape(text));
    else
        showText(dlg, c);
}

void hlEditDropFront(Dialog *dlg, int id, int count)
{
    HlControl &c = ctl(dlg, id);
    c.text.erase(0, static_cast<size_t>(count));
    c.selStart = std::max(0, c.selStart - count);
    c.selEnd = std::max(0, c.selEnd - count);
    showText(dlg, c);
}

// The operator's typing shows no line: the program did not make it.
void hlEditTyped(Dialog *dlg, int id, const std::string &text) { replaceSel(ctl(dlg, id), text); }

void hlSetTimer(Dialog *dlg, int timerId, int periodMs)
{
    std::erase_if(timers, [&](const HlTimer &t) { return t.dlg == dlg && t.id == timerId; });
    timers.push_back({dlg, timerId, periodMs, Clock::now() + std::chrono::milliseconds(periodMs)});
}

void hlWatchSocket(Dialog *dlg, int fd, unsigned events)
{
    std::erase_if(watches, [&](const HlWatch &w) { return w.dlg == dlg && w.fd == fd; });
    if (events)
        watches.push_back({dlg, fd, events, ++lastSerial});
}

void hlShowRoundTrip(Dialog *, int, double ms)
{
    char text[std::numeric_limits<double>::max_exponent10 + 8]; // sign, every digit, point, two decimals
    const auto r = std::to_chars(text, text + sizeof text, ms, std::chars_format::fixed, 2);
    out("rtt " + std::string(text, r.ptr));
}

void hlSetCaption(Dialog *dlg, const std::string &caption)
{
    out("caption " + std::to_string(dlg_templateId(dlg)) + " " + headless_escape(caption));
}

int hlMessageBox(Dialog *, const std::string &text, const std::string &caption, unsigned)
{
    if (journalEvent)
        journalEvent(caption + ": " + text);
    out("msgbox " + headless_escape(caption) + ": " + headless_escape(text));
    return IDOK;
}

bool hlOpenHelp(const std::string &path)
{
    out("help " + headless_escape(path));
    return true;
}

// ---- the line protocol --------------------------------------------------

bool parseInt(const std::string &s, int *v)
{
    if (s.empty() || s.size() > 9)
        return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size())
        return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9')
            return false;
    *v = std::stoi(s);
    return true;
}

void dump(Dialog *dlg)
{
    for (const HlControl &c : static_cast<HlDialog *>(dlg->impl)->ctls)
        out("ctl " + std::to_string(dlg_templateId(dlg)) + " " + std::to_string(c.t->id) + " " + kindName(c.t->kind) + " " +
            (c.enabled ? "1 " : "0 ") + (c.checked ? "1 " : "0 ") + headless_escape(c.text));
}

// A click as a mouse would make it: check boxes and radio buttons toggle
// themselves before the dialog hears of the click.
void click(Dialog *dlg, HlControl &c)
{
    if (c.t->kind == CTL_CHECK) {
        c.checked = !c.checked;
    } else if (c.t->kind == CTL_RADIO) {
        for (HlControl &o : static_cast<HlDialog *>(dlg->impl)->ctls)
            if (o.t->kind == CTL_RADIO)
                o.checked = false;
        c.checked = true;
    } else if (c.t->kind != CTL_BUTTON) {
        complain("control " + std::to_string(c.t->id) + " cannot be clicked");
        return;
    }
    dlg->proc(dlg, DLG_COMMAND, static_cast<uintptr_t>(c.t->id), 0);
}

// Splits "WORD REST" at the first blank.
std::string nextWord(std::string *rest)
{
    size_t sp = rest->find(' ');
    std::string w = rest->substr(0, sp);
    *rest = sp == std::string::npos ? "" : rest->substr(sp + 1);
    return w;
}

// Commands that name a control: finds it in dlg and checks that it takes input.
HlControl *target(Dialog *dlg, const std::string &idText, const std::string &cmd)
{
    int id;
    if (!parseInt(idText, &id)) {
        complain(cmd + ": bad control id '" + idText + "'");
        return nullptr;
    }
    HlControl *c = findCtl(dlg, id);
    if (!c) {
        complain(cmd + ": dialog " + std::to_string(dlg_templateId(dlg)) + " has no control " + idText);
        return nullptr;
    }
    if (!c->enabled) {
        complain(cmd + ": control " + idText + " is disabled");
        return nullptr;
    }
    return c;
}

void execute(const std::string &line)
{
    if (stack.empty())
        return;
    Dialog *dlg = stack.back();
    std::string rest = line;
    const std::string cmd = nextWord(&rest);
    if (cmd.empty())
        return;
    if (cmd == "close" || cmd == "dump") {
        if (!rest.empty())
            complain(cmd + ": takes no argument");
        else if (cmd == "close")
            dlg->proc(dlg, DLG_CLOSE, 0, 0);
        else
            dump(dlg);
        return;
    }
    if (cmd == "sleep") {
        int ms;
        if (!parseInt(rest, &ms) || ms < 0)
            complain("sleep: bad time '" + rest + "'");
        else
            sleepUntil = Clock::now() + std::chrono::milliseconds(ms);
        return;
    }
    if (cmd == "rclick") {
        int id;
        if (rest == "0")
            dlg_deliverRButton(dlg, 0);
        else if (parseInt(rest, &id) && target(dlg, rest, cmd))
            dlg_deliverRButton(dlg, id);
        else if (!parseInt(rest, &id))
            complain("rclick: bad control id '" + rest + "'");
        return;
    }
    const std::string idText = nextWord(&rest);
    if (cmd == "click") {
        if (!rest.empty()) {
            complain("click: takes one control id");
            return;
        }
        if (HlControl *c = target(dlg, idText, cmd))
            click(dlg, *c);
    } else if (cmd == "key" || cmd == "set") {
        std::string text;
        if (!headless_unescape(rest, &text)) {
            complain(cmd + ": bad escape in '" + rest + "'");
            return;
        }
        HlControl *c = target(dlg, idText, cmd);
        if (!c)
            return;
        if (cmd == "key") {
            for (unsigned char ch : text)
                dlg_deliverChar(dlg, c->t->id, ch);
        } else if (c->t->kind != CTL_EDIT && c->t->kind != CTL_COMBO) {
            complain("set: control " + idText + " is not an edit box");
        } else {
            c->text = text;
            c->selStart = c->selEnd = static_cast<int>(text.size());
        }
    } else if (cmd == "select") {
        int n;
        HlControl *c = target(dlg, idText, cmd);
        if (!c)
            return;
        if (c->t->kind != CTL_COMBO || !parseInt(rest, &n) || n < 0 || n >= static_cast<int>(c->entries.size()))
            complain("select: control " + idText + " has no entry '" + rest + "'");
        else {
            c->selected = n;
            c->text = c->entries[static_cast<size_t>(n)];
        }
    } else if (cmd == "scroll") {
        unsigned code = rest == "up" ? unsigned{DLG_SB_LINEUP} : rest == "down" ? unsigned{DLG_SB_LINEDOWN} : rest == "end" ? unsigned{DLG_SB_ENDSCROLL} : 99u;
        HlControl *c = target(dlg, idText, cmd);
        if (!c)
            return;
        if (code == 99 || c->t->kind != CTL_SCROLLBAR)
            complain("scroll: needs a scroll bar and up, down or end");
        else
            dlg->proc(dlg, DLG_VSCROLL, code, c->t->id);
    } else {
        complain("unknown command '" + cmd + "'");
    }
}

void complainLongLine() { complain("input line longer than " + std::to_string(MAX_LINE) + " bytes skipped"); }

// A line still without its newline that is already too long: reported once,
// and its bytes dropped now and until its newline.
void dropLongPartialLine()
{
    if (!input.skipping && input.buf.size() - input.start <= MAX_LINE)
        return;
    if (!input.skipping)
        complainLongLine();
    input.skipping = true;
    input.buf.clear();
    input.start = input.scanned = 0;
}

// Takes the next whole line of standard input, if one is buffered; "\r\n"
// ends a line as "\n" does.
bool takeLine(std::string *line)
{
    for (;;) {
        const size_t nl = input.buf.find('\n', input.scanned);
        if (nl == std::string::npos) {
            input.scanned = input.buf.size();
            dropLongPartialLine();
            return false;
        }
        const size_t begin = input.start;
        input.start = input.scanned = nl + 1;
        if (input.skipping) {
            input.skipping = false;
        } else if (nl - begin > MAX_LINE) {
            complainLongLine();
        } else {
            line->assign(input.buf, begin, nl - begin);
            if (!line->empty() && line->back() == '\r')
                line->pop_back();
            return true;
        }
    }
}

// Reads what standard input has; the lines already taken leave the buffer
// first. A last line without its newline still counts as a line.
void readInput()
{
    input.buf.erase(0, input.start);
    input.scanned -= input.start;
    input.start = 0;
    char chunk[4096];
    ssize_t n = read(input.fd, chunk, sizeof chunk);
    if (n > 0) {
        input.buf.append(chunk, static_cast<size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        input.eof = true;
        if (!input.buf.empty())
            input.buf += '\n';
    }
}

void fireTimers()
{
    const auto now = Clock::now();
    for (size_t i = 0; i < timers.size(); ++i) {
        if (timers[i].next > now)
            continue;
        timers[i].next = now + std::chrono::milliseconds(timers[i].periodMs);
        Dialog *dlg = timers[i].dlg;
        dlg->proc(dlg, DLG_TIMER, static_cast<uintptr_t>(timers[i].id), 0);
    }
}

// How long the loop may sleep: until the next timer, or the end of a "sleep".
int pollTimeout(bool sleeping)
{
    auto now = Clock::now();
    auto until = now + std::chrono::hours(1);
    for (const HlTimer &t : timers)
        until = std::min(until, t.next);
    if (sleeping)
        until = std::min(until, sleepUntil);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
    return ms < 0 ? 0 : static_cast<int>(ms + 1);
}

void drainWake()
{
    uint64_t v;
    if (read(wakeFd, &v, sizeof v) < 0 && errno != EAGAIN)
        complain(std::string("wake: ") + std::strerror(errno));
}

short pollEvents(unsigned bits)
{
    return static_cast<short>(((bits & DLG_SOCK_READ) ? POLLIN : 0) | ((bits & DLG_SOCK_WRITE) ? POLLOUT : 0));
}

unsigned sockBits(short pollBits)
{
    return ((pollBits & POLLIN) ? unsigned{DLG_SOCK_READ} : 0u) | ((pollBits & POLLOUT) ? unsigned{DLG_SOCK_WRITE} : 0u);
}

// What a polled watch is ready for: an error or a hang-up (or a descriptor
// closed too early) makes it ready for all it asked for, so that the owner's
// next read or write finds out.
unsigned readyBits(const pollfd &p)
{
    return sockBits((p.revents & (POLLERR | POLLHUP | POLLNVAL)) ? p.events : p.revents);
}

// The descriptors one turn of the loop waits on: the wake-up, standard input
// while lines are read, and every watch whose event is not being handled.
struct PollSet {
    std::vector<pollfd> fds;
    size_t firstWatch = 0;          // fds from here on are watches'
    std::vector<uint64_t> serials;  // of those watches, in order
};

PollSet pollSet(bool readsInput)
{
    PollSet set;
    set.fds.push_back({wakeFd, POLLIN, 0});
    if (readsInput)
        set.fds.push_back({input.fd, POLLIN, 0});
    set.firstWatch = set.fds.size();
    for (const HlWatch &w : watches) {
        if (w.handling)
            continue;
        set.fds.push_back({w.fd, pollEvents(w.events), 0});
        set.serials.push_back(w.serial);
    }
    return set;
}

std::vector<HlReady> readyWatches(const PollSet &set)
{
    std::vector<HlReady> ready;
    for (size_t i = set.firstWatch; i < set.fds.size(); ++i)
        if (set.fds[i].revents)
            ready.push_back({set.serials[i - set.firstWatch], readyBits(set.fds[i])});
    return ready;
}

HlWatch *findWatch(uint64_t serial)
{
    auto it = std::find_if(watches.begin(), watches.end(), [&](const HlWatch &w) { return w.serial == serial; });
    return it == watches.end() ? nullptr : &*it;
}

// Hands each watch that poll number turn found ready to its dialog, one
// event at a time. A handler may end or replace any watch and close its
// descriptor: a watch no longer there gets nothing. Once a nested loop (a
// dialog run by a handler) has polled, what this poll saw may be out of
// date, and the next poll looks again.
void serveWatches(const std::vector<HlReady> &ready, uint64_t turn)
{
    for (const HlReady &r : ready) {
        if (polls != turn)
            return;
        HlWatch *w = findWatch(r.serial);
        if (!w)
            continue;
        w->handling = true;
        Dialog *dlg = w->dlg;
        dlg->proc(dlg, DLG_SOCKET, static_cast<uintptr_t>(w->fd), static_cast<intptr_t>(r.bits));
        if ((w = findWatch(r.serial)))
            w->handling = false;
    }
}

// One turn of the loop: waits for a wake-up, standard input (unless sleeping
// or at its end), the watched descriptors and the next timer, then serves
// what came.
void serveOneTurn(bool sleeping)
{
    const bool readsInput = !sleeping && !input.eof && input.fd >= 0;
    PollSet set = pollSet(readsInput);
    if (journalBeforeWait)
        journalBeforeWait();
    if (poll(set.fds.data(), set.fds.size(), pollTimeout(sleeping)) < 0 && errno != EINTR)
        complain(std::string("poll: ") + std::strerror(errno));
    const uint64_t turn = ++polls;
    if (set.fds[0].revents & POLLIN)
        drainWake();
    if (readsInput && (set.fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
        readInput();
    mt_runPending();
    serveWatches(readyWatches(set), turn);
    fireTimers();
}

void hlRunUntilEnded(Dialog *dlg)
{
    while (!dlg->ended) {
        const bool sleeping = Clock::now() < sleepUntil;
        std::string line;
        if (!sleeping && takeLine(&line)) {
            execute(line);
            mt_runPending();
            continue;
        }
        if (!sleeping && input.eof) {
            // End of input closes the topmost dialog; one that will not
            // close is ended, so the program always comes to an end.
            dlg->proc(dlg, DLG_CLOSE, 0, 0);
            if (!dlg->ended)
                dlg_end(dlg, 0);
            continue;
        }
        serveOneTurn(sleeping);
    }
}

void wake()
{
    uint64_t one = 1;
    if (write(wakeFd, &one, sizeof one) < 0) {
        // The counter can only be full when a billion wake-ups are unread;
        // the loop is awake then anyway.
    }
}

const DlgBackend headless = {
    hlCreate,        hlShow,        hlRunUntilEnded,  hlEnded,         hlDestroy,       hlSetText,
    hlGetText,       hlTextLength,  hlEnable,         hlIsEnabled,     hlCheck,         hlIsChecked,
    hlListAdd,       hlListSelect,  hlListSelection,  hlListCount,     hlFocus,         hlEditSetSel,
    hlEditGetSel,    hlEditReplaceSel, hlEditDropFront, hlEditTyped,   hlSetTimer,      hlWatchSocket,
    hlShowRoundTrip, hlSetCaption,  hlMessageBox,     hlOpenHelp,
};

} // namespace

void headless_install()
{
    if (wakeFd < 0)
        wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    mt_init();
    mt_setWakeHook(wake);
    dlg_setBackend(&headless);
}

void headless_runUnattended(const std::string &commands)
{
    input = Input{};
    input.fd = -1;
    input.buf = commands;
}

void headless_keepJournal(void (*event)(const std::string &line), void (*beforeWait)())
{
    journalEvent = event;
    journalBeforeWait = beforeWait;
}

std::string headless_escape(const std::string &text)
{
    std::string r;
    for (unsigned char c : text) {
        switch (c) {
        case '\r': r += "\\r"; break;
        case '\n': r += "\\n"; break;
        case '\b': r += "\\b"; break;
        case '\\': r += "\\\\"; break;
        default:
            if (c < 0x20 || c >= 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                r += hex;
            } else {
                r += static_cast<char>(c);
            }
        }
    }
    return r;
}

bool headless_unescape(const std::string &in, std::string *out)
{
    out->clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            *out += in[i];
            continue;
        }
        if (++i == in.size())
            return false;
        switch (in[i]) {
        case 'r': *out += '\r'; break;
        case 'n': *out += '\n'; break;
        case 'b': *out += '\b'; break;
        case '\\': *out += '\\'; break;
        case 'x': {
            if (i + 2 >= in.size())
                return false;
            auto hex = [](char h) { return h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1; };
            int hi = hex(in[i + 1]), lo = hex(in[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            *out += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}
