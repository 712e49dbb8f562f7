// SPDX-License-Identifier: GPL-3.0-or-later
// The headless backend's watched descriptors, round trips, captions and
// typing: a small dialog run by the backend's own loop in this process, real
// socket pairs and pipes, and standard input a pipe the test writes command
// lines to.
#include "platform/dialog.h"
#include "platform/dialog_headless.h"
#include "support/typing_cases.h"
#include "support/watch_cases.h"

#include <fcntl.h>
#include <functional>
#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

enum { ID_WRITE = 101, ID_LATE = 102 };
enum { WATCHDOG_TIMER = 1, WATCHDOG_MS = 10000 };
enum { DONE = 1, TIMED_OUT = -1 };

const CtlTemplate probeControls[] = {
    {ID_WRITE, CTL_BUTTON, "Write", 4, 4, 40, 12, 0},
    {ID_LATE, CTL_BUTTON, "Late", 4, 20, 40, 12, 0},
};
const DlgTemplate probe = {9101, "Probe", 0, 0, 60, 40, 0, probeControls, 2};

struct Message {
    unsigned msg;
    uintptr_t wParam;
    intptr_t lParam;
    auto operator<=>(const Message &) const = default;
};

Message socketEvent(int fd, unsigned bits) { return {DLG_SOCKET, static_cast<uintptr_t>(fd), static_cast<intptr_t>(bits)}; }
Message command(int id) { return {DLG_COMMAND, static_cast<uintptr_t>(id), 0}; }

std::ostream &operator<<(std::ostream &os, const Message &m)
{
    return os << "{msg " << m.msg << ", " << m.wParam << ", " << m.lParam << "}";
}

// What a test's dialog does, and what it got: every DLG_SOCKET, DLG_COMMAND
// and DLG_CLOSE but the marker's and the watchdog's.
struct Scenario {
    std::function<void(Dialog *)> init;
    std::function<void(Dialog *, int fd, unsigned bits)> onSocket;
    std::function<void(Dialog *, int id)> onCommand;
    std::function<void(Dialog *)> onClose;
    TwoPolls twoPolls;
    std::vector<Message> received;
    int result = 0;

    std::vector<Message> socketEvents() const
    {
        std::vector<Message> r;
        for (const Message &m : received)
            if (m.msg == DLG_SOCKET)
                r.push_back(m);
        return r;
    }
};

Scenario *current = nullptr;

void handle(Scenario &s, Dialog *dlg, unsigned msg, uintptr_t wParam, intptr_t lParam)
{
    if (msg == DLG_SOCKET && s.onSocket)
        s.onSocket(dlg, static_cast<int>(wParam), static_cast<unsigned>(lParam));
    else if (msg == DLG_COMMAND && s.onCommand)
        s.onCommand(dlg, static_cast<int>(wParam));
    else if (msg == DLG_CLOSE && s.onClose)
        s.onClose(dlg);
}

intptr_t probeProc(Dialog *dlg, unsigned msg, uintptr_t wParam, intptr_t lParam)
{
    Scenario &s = *current;
    if (msg == DLG_INIT) {
        dlg_setTimer(dlg, WATCHDOG_TIMER, WATCHDOG_MS);
        if (s.init)
            s.init(dlg);
    } else if (msg == DLG_TIMER && wParam == WATCHDOG_TIMER) {
        dlg_end(dlg, TIMED_OUT);
    } else if (msg == DLG_SOCKET && s.twoPolls.handles(dlg, static_cast<int>(wParam))) {
        if (s.twoPolls.passed)
            dlg_end(dlg, DONE);
    } else if (msg == DLG_SOCKET || msg == DLG_COMMAND || msg == DLG_CLOSE) {
        s.received.push_back({msg, wParam, lParam});
        handle(s, dlg, msg, wParam, lParam);
    }
    return 1;
}

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> r;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        r.push_back(line);
    return r;
}

class HeadlessDialog : public ::testing::Test {
protected:
    int savedStdin = -1;
    int commands = -1; // the write end of the pipe that is standard input

    void SetUp() override
    {
        headless_install();
        int p[2];
        ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
        savedStdin = dup(0);
        ASSERT_EQ(dup2(p[0], 0), 0);
        close(p[0]);
        commands = p[1];
    }

    void TearDown() override
    {
        dup2(savedStdin, 0);
        close(savedStdin);
        if (commands >= 0)
            close(commands);
    }

    // Writes input to standard input (and ends it when endInput), runs the
    // probe dialog with s and returns what the backend printed meanwhile.
    std::string run(Scenario &s, const std::string &input = "", bool endInput = false)
    {
        EXPECT_EQ(write(commands, input.data(), input.size()), static_cast<ssize_t>(input.size()));
        if (endInput) {
            close(commands);
            commands = -1;
        }
        current = &s;
        ::testing::internal::CaptureStdout();
        s.result = dlg_run(&probe, nullptr, probeProc, 0);
        return ::testing::internal::GetCapturedStdout();
    }
};

// ---- what a watch reports ---------------------------------------------------

class HeadlessReadiness : public HeadlessDialog, public ::testing::WithParamInterface<ReadinessCase> {};

TEST_P(HeadlessReadiness, OneEventWithTheReadyBitsAndNoneAfterTheWatchEnds)
{
    const ReadinessCase &c = GetParam();
    FdPair pair(c.kind);
    const int fd = prepare(c, pair);
    Scenario s;
    s.init = [&](Dialog *dlg) { dlg_watchSocket(dlg, fd, c.events); };
    s.onSocket = [&](Dialog *dlg, int, unsigned) {
        dlg_watchSocket(dlg, fd, 0); // still ready, but no longer watched
        s.twoPolls.start(dlg);
    };
    run(s);
    EXPECT_EQ(s.result, DONE);
    EXPECT_EQ(s.socketEvents(), std::vector<Message>{socketEvent(fd, c.ready)});
}

INSTANTIATE_TEST_SUITE_P(Cases, HeadlessReadiness, ::testing::ValuesIn(readinessCases()),
                         [](const auto &row) { return std::string(row.param.name); });

// ---- what the procedure does with a watch while handling its event ----------

class HeadlessHandler : public HeadlessDialog, public ::testing::WithParamInterface<HandlerCase> {};

TEST_P(HeadlessHandler, ChangesTheWatchAsItSays)
{
    const HandlerCase &c = GetParam();
    FdPair pair(FdKind::Sockets);
    const int fd = pair.fd[0];
    putByte(pair.fd[1]);
    Scenario s;
    int nth = 0;
    s.init = [&](Dialog *dlg) { dlg_watchSocket(dlg, fd, DLG_SOCK_READ); };
    s.onSocket = [&](Dialog *dlg, int, unsigned) {
        if (c.onEvent(dlg, pair, ++nth))
            s.twoPolls.start(dlg);
    };
    run(s);
    EXPECT_EQ(s.result, DONE);
    std::vector<Message> want;
    for (unsigned bits : c.ready)
        want.push_back(socketEvent(fd, bits));
    EXPECT_EQ(s.socketEvents(), want);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeadlessHandler, ::testing::ValuesIn(handlerCases()),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(HeadlessDialog, AWatchEndedAndItsNumberReusedInTheSameTurnGetsNothingStale)
{
    ReusedNumber r;
    Scenario s;
    s.init = [&](Dialog *dlg) { r.start(dlg); };
    s.onSocket = [&](Dialog *dlg, int fd, unsigned) {
        if (r.handle(dlg, fd))
            s.twoPolls.start(dlg);
    };
    run(s);
    EXPECT_EQ(s.result, DONE);
    const std::vector<Message> got = s.socketEvents();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].lParam, intptr_t{DLG_SOCK_READ});
    EXPECT_EQ(got[1], socketEvent(r.other, DLG_SOCK_WRITE));
}

TEST_F(HeadlessDialog, ADialogThatEndsGetsNoMoreEvents)
{
    // Both sockets are ready at the same poll; the first event ends the
    // dialog, which ends the other watch too.
    FdPair a(FdKind::Sockets), b(FdKind::Sockets);
    putByte(a.fd[1]);
    putByte(b.fd[1]);
    Scenario s;
    s.init = [&](Dialog *dlg) {
        dlg_watchSocket(dlg, a.fd[0], DLG_SOCK_READ);
        dlg_watchSocket(dlg, b.fd[0], DLG_SOCK_READ);
    };
    s.onSocket = [](Dialog *dlg, int, unsigned) { dlg_end(dlg, DONE); };
    run(s);
    EXPECT_EQ(s.result, DONE);
    EXPECT_EQ(s.socketEvents().size(), 1u);
}

// A dialog that a handler runs: it ends once its own loop has polled twice.
TwoPolls *nestedPolls = nullptr;

intptr_t nestedProc(Dialog *dlg, unsigned msg, uintptr_t wParam, intptr_t)
{
    if (msg == DLG_INIT) {
        dlg_setTimer(dlg, WATCHDOG_TIMER, WATCHDOG_MS);
        nestedPolls->start(dlg);
    } else if (msg == DLG_TIMER) {
        dlg_end(dlg, TIMED_OUT);
    } else if (msg == DLG_SOCKET && nestedPolls->handles(dlg, static_cast<int>(wParam)) && nestedPolls->passed) {
        dlg_end(dlg, DONE);
    }
    return 1;
}

TEST_F(HeadlessDialog, ADialogRunByAHandlerServesTheOtherWatchesOnly)
{
    // Both sockets are ready at the same poll. The handler of the first runs
    // a dialog, whose loop serves the second socket (its handler reads the
    // byte) but not the first, whose event is still being handled. Back in
    // the first handler's loop, the second socket's readiness seen before is
    // out of date and is not delivered again.
    FdPair a(FdKind::Sockets), b(FdKind::Sockets);
    putByte(a.fd[1]);
    putByte(b.fd[1]);
    Scenario s;
    bool inside = false;
    s.init = [&](Dialog *dlg) {
        dlg_watchSocket(dlg, a.fd[0], DLG_SOCK_READ);
        dlg_watchSocket(dlg, b.fd[0], DLG_SOCK_READ);
    };
    s.onSocket = [&](Dialog *dlg, int fd, unsigned) {
        if (fd == b.fd[0] || inside) {
            takeByte(fd);
            return;
        }
        inside = true;
        TwoPolls nested;
        nestedPolls = &nested;
        EXPECT_EQ(dlg_run(&probe, dlg, nestedProc, 0), DONE);
        inside = false;
        takeByte(fd);
        dlg_watchSocket(dlg, fd, 0);
        s.twoPolls.start(dlg);
    };
    run(s);
    EXPECT_EQ(s.result, DONE);
    auto events = s.socketEvents();
    auto wanted = decltype(events){socketEvent(a.fd[0], DLG_SOCK_READ), socketEvent(b.fd[0], DLG_SOCK_READ)};
    std::sort(events.begin(), events.end()); // in either order
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(events, wanted);
}

// ---- sleep and the end of input ----------------------------------------------

// The Write button starts a watch for writing on a socket that always has
// room; its event (at the next poll) puts a byte into a second socket,
// watched for reading. That byte arrives after the sleep has begun and must
// be served while the sleep is in effect: before the click that follows the
// sleep, or before the close that the end of input brings after it.
struct SleepRun {
    FdPair room{FdKind::Sockets}, data{FdKind::Sockets};
    Scenario s;

    SleepRun()
    {
        s.init = [this](Dialog *dlg) { dlg_watchSocket(dlg, data.fd[0], DLG_SOCK_READ); };
        s.onCommand = [this](Dialog *dlg, int id) {
            if (id == ID_WRITE)
                dlg_watchSocket(dlg, room.fd[0], DLG_SOCK_WRITE);
            else
                dlg_end(dlg, DONE);
        };
        s.onSocket = [this](Dialog *dlg, int fd, unsigned) {
            if (fd == room.fd[0])
                putByte(data.fd[1]);
            else
                takeByte(fd);
            dlg_watchSocket(dlg, fd, 0);
        };
        s.onClose = [](Dialog *dlg) { dlg_end(dlg, DONE); };
    }

    // What the dialog gets, ended by last.
    std::vector<Message> served(const Message &last) const
    {
        return {command(ID_WRITE), socketEvent(room.fd[0], DLG_SOCK_WRITE), socketEvent(data.fd[0], DLG_SOCK_READ), last};
    }
};

TEST_F(HeadlessDialog, SocketsAreServedDuringASleep)
{
    SleepRun r;
    run(r.s, "click 101\nsleep 300\nclick 102\n");
    EXPECT_EQ(r.s.result, DONE);
    EXPECT_EQ(r.s.received, r.served(command(ID_LATE)));
}

TEST_F(HeadlessDialog, SocketsAreServedDuringASleepAfterTheEndOfInput)
{
    // The end of input is for good in a process: this runs in a child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto servedInTheSleep = [this] {
        SleepRun r;
        // The last line has no newline: it runs once the end of input has
        // been read, at the poll that also starts the second socket's byte.
        run(r.s, "click 101\nsleep 300", true);
        std::exit(r.s.result == DONE && r.s.received == r.served({DLG_CLOSE, 0, 0}) ? 0 : 1);
    };
    EXPECT_EXIT(servedInTheSleep(), ::testing::ExitedWithCode(0), "");
}

// ---- round trips, captions and tips ------------------------------------------

struct ShownCase {
    const char *name;
    void (*show)(Dialog *dlg);
    const char *line;
};

const ShownCase shownCases[] = {
    {"RoundTripWithTwoDecimals", [](Dialog *dlg) { dlg_showRoundTrip(dlg, ID_WRITE, 0.42); }, "rtt 0.42"},
    {"RoundTripRounded", [](Dialog *dlg) { dlg_showRoundTrip(dlg, ID_WRITE, 1234.567); }, "rtt 1234.57"},
    {"RoundTripOfNothing", [](Dialog *dlg) { dlg_showRoundTrip(dlg, ID_WRITE, 0); }, "rtt 0.00"},
    {"Caption", [](Dialog *dlg) { dlg_setCaption(dlg, "Vantrel - linked"); }, "caption 9101 Vantrel - linked"},
    {"CaptionEscaped", [](Dialog *dlg) { dlg_setCaption(dlg, "a\\b\r\n\xE9"); }, "caption 9101 a\\\\b\\r\\n\\xE9"},
    {"Tip", [](Dialog *dlg) { dlg_setTip(dlg, ID_WRITE, "Sends: CQ DE TEST"); }, "tip 9101 101 Sends: CQ DE TEST"},
    {"TipEscaped", [](Dialog *dlg) { dlg_setTip(dlg, ID_WRITE, "a\\b\r\n"); }, "tip 9101 101 a\\\\b\\r\\n"},
    {"TipRemoved", [](Dialog *dlg) { dlg_setTip(dlg, ID_WRITE, ""); }, "tip 9101 101 "},
};

class HeadlessShown : public HeadlessDialog, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(HeadlessShown, PrintsOneLineAndChangesNoControl)
{
    Scenario s;
    s.init = [](Dialog *dlg) {
        GetParam().show(dlg);
        dlg_end(dlg, DONE);
    };
    const std::vector<std::string> out = lines(run(s));
    EXPECT_EQ(s.result, DONE);
    // The dialog opens, shows its controls, shows the line and ends.
    EXPECT_EQ(out, (std::vector<std::string>{"open 9101", "text 9101 101 Write", "text 9101 102 Late", GetParam().line,
                                             "end 9101 1"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, HeadlessShown, ::testing::ValuesIn(shownCases),
                         [](const auto &row) { return std::string(row.param.name); });

// ---- typing --------------------------------------------------------------------

// What a typing case left in its edit, read when the dialog is closed.
struct Typed {
    const TypingCase *c;
    std::string text;
    int start = -1, end = -1;
};
Typed *typed = nullptr;

intptr_t typingProc(Dialog *dlg, unsigned msg, uintptr_t, intptr_t)
{
    const TypingCase &c = *typed->c;
    if (msg == DLG_INIT) {
        dlg_setText(dlg, c.id, c.initial);
        dlg_editSetSel(dlg, c.id, c.selStart, c.selEnd);
    } else if (msg == DLG_CLOSE) {
        typed->text = dlg_getText(dlg, c.id);
        dlg_editGetSel(dlg, c.id, &typed->start, &typed->end);
        dlg_end(dlg, DONE);
    }
    return 1;
}

// "backspace takes the selection" -> BackspaceTakesTheSelection
std::string testName(const char *words)
{
    std::string r;
    bool up = true;
    for (const char *p = words; *p; ++p) {
        if (!std::isalnum(static_cast<unsigned char>(*p))) {
            up = true;
        } else {
            r += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
            up = false;
        }
    }
    return r;
}

class HeadlessTyping : public HeadlessDialog, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(HeadlessTyping, EditsAsEveryBackendAndPrintsNothing)
{
    const TypingCase &c = GetParam();
    Typed t{&c, {}};
    typed = &t;
    const std::string id = std::to_string(c.id);
    const std::string line = (c.pasted ? "clipboard " + headless_escape(c.typed) + "\npaste " + id
                                       : "key " + id + " " + headless_escape(c.typed)) +
                             "\nclose\n";
    ASSERT_EQ(write(commands, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(dlg_run(&typingDialog, nullptr, typingProc, 0), DONE);
    const std::vector<std::string> out = lines(::testing::internal::GetCapturedStdout());
    EXPECT_EQ(t.text, c.expected);
    EXPECT_EQ(t.start, c.caret);
    EXPECT_EQ(t.end, c.caret);
    // The operator's typing is no change of the program's: after the text
    // the dialog set at its start, the next line is the dialog's end.
    ASSERT_GE(out.size(), size_t{2});
    EXPECT_EQ(out[out.size() - 2], "text 9005 " + std::to_string(c.id) + " " + headless_escape(c.initial));
    EXPECT_EQ(out.back(), "end 9005 1");
}

INSTANTIATE_TEST_SUITE_P(Cases, HeadlessTyping, ::testing::ValuesIn(typingCases),
                         [](const auto &row) { return testName(row.param.name); });

// ---- the commands ------------------------------------------------------------

enum { ID_GO = 201, ID_TICK, ID_RADIO_A, ID_RADIO_B, ID_EDIT, ID_LIST, ID_ARROWS, ID_LABEL, ID_OFF };

const CtlTemplate commandControls[] = {
    {ID_GO, CTL_BUTTON, "Go", 4, 4, 40, 12, 0},
    {ID_TICK, CTL_CHECK, "Tick", 4, 20, 40, 10, 0},
    {ID_RADIO_A, CTL_RADIO, "A", 4, 32, 40, 10, 0},
    {ID_RADIO_B, CTL_RADIO, "B", 4, 44, 40, 10, 0},
    {ID_EDIT, CTL_EDIT, "", 50, 4, 60, 12, 0},
    {ID_LIST, CTL_COMBO, "", 50, 20, 60, 40, 0},
    {ID_ARROWS, CTL_SCROLLBAR, "", 112, 4, 10, 20, 0},
    {ID_LABEL, CTL_STATIC, "Label", 50, 40, 60, 8, 0},
    {ID_OFF, CTL_BUTTON, "Off", 50, 52, 40, 12, 0},
};
const DlgTemplate commandDialog = {9006, "Commands", 0, 0, 130, 70, 0, commandControls,
                                   static_cast<int>(std::size(commandControls))};

std::string heard; // what the dialog's procedure got, "command 201;close;"

intptr_t commandProc(Dialog *dlg, unsigned msg, uintptr_t wParam, intptr_t lParam)
{
    if (msg == DLG_INIT) {
        dlg_listAdd(dlg, ID_LIST, "one");
        dlg_listAdd(dlg, ID_LIST, "two");
        dlg_enable(dlg, ID_OFF, false);
    } else if (msg == DLG_COMMAND) {
        heard += "command " + std::to_string(wParam) + ";";
    } else if (msg == DLG_RBUTTON) {
        heard += "rbutton;";
    } else if (msg == DLG_VSCROLL) {
        heard += "vscroll " + std::to_string(wParam) + " " + std::to_string(lParam) + ";";
    } else if (msg == DLG_CLOSE) {
        heard += "close;";
        dlg_end(dlg, DONE);
    }
    return 1;
}

struct CommandCase {
    const char *name;
    const char *line;
    const char *error;    // the error line, or "" for none
    const char *heard;    // what the procedure got; a last "close" ends the dialog
    int shownId;          // a control whose "dump" line is checked, or 0
    const char *shown;
};

const CommandCase commandCases[] = {
    {"UnknownWord", "frobnicate 1", "unknown command 'frobnicate'", "close;", 0, ""},
    {"LeadingBlankIsNoCommand", " click 201", "", "close;", 0, ""},
    {"ClickWithoutId", "click", "click: bad control id ''", "close;", 0, ""},
    {"ClickWithMore", "click 201 x", "click: takes one control id", "close;", 0, ""},
    {"ClickNotANumber", "click abc", "click: bad control id 'abc'", "close;", 0, ""},
    {"ClickNoSuchControl", "click 999", "click: dialog 9006 has no control 999", "close;", 0, ""},
    {"ClickDisabled", "click 209", "click: control 209 is disabled", "close;", 0, ""},
    {"ClickLabel", "click 0208", "control 208 cannot be clicked", "close;", 0, ""},
    {"ClickButton", "click 201", "", "command 201;close;", 0, ""},
    {"ClickCheckToggles", "click 202", "", "command 202;close;", ID_TICK, "ctl 9006 202 check 1 1 Tick"},
    {"ClickRadioChecksIt", "click 204", "", "command 204;close;", ID_RADIO_B, "ctl 9006 204 radio 1 1 B"},
    {"RightClickSurface", "rclick 0", "", "rbutton;close;", 0, ""},
    {"RightClickControlWithoutProcedure", "rclick 201", "", "close;", 0, ""},
    {"RightClickNotANumber", "rclick x", "rclick: bad control id 'x'", "close;", 0, ""},
    {"RightClickNoSuchControl", "rclick 999", "rclick: dialog 9006 has no control 999", "close;", 0, ""},
    {"RightClickDisabled", "rclick 209", "rclick: control 209 is disabled", "close;", 0, ""},
    {"KeyTypes", "key 205 a\\x42\\bc", "", "close;", ID_EDIT, "ctl 9006 205 edit 1 0 ac"},
    {"KeyBadEscape", "key 205 \\q", "key: bad escape in '\\q'", "close;", ID_EDIT, "ctl 9006 205 edit 1 0 "},
    {"KeyShortHex", "key 205 \\x4", "key: bad escape in '\\x4'", "close;", 0, ""},
    {"KeyDisabled", "key 209 a", "key: control 209 is disabled", "close;", 0, ""},
    {"KeyEnterOnButtonClicksIt", "key 201 \\r", "", "command 201;close;", 0, ""},
    {"KeyEscapeIsTheDialogs", "key 205 \\x1B", "", "command 2;close;", 0, ""},
    {"SetPastes", "set 205 a\\\\b c", "", "close;", ID_EDIT, "ctl 9006 205 edit 1 0 a\\\\b c"},
    {"SetButton", "set 0201 x", "set: control 0201 is not an edit box", "close;", 0, ""},
    {"SetBadEscape", "set 205 \\", "set: bad escape in '\\'", "close;", 0, ""},
    {"SelectEntry", "select 206 1", "", "close;", ID_LIST, "ctl 9006 206 combo 1 0 two"},
    {"SelectBeyondTheList", "select 206 2", "select: control 206 has no entry '2'", "close;", 0, ""},
    {"SelectInAnEdit", "select 205 0", "select: control 205 has no entry '0'", "close;", 0, ""},
    {"ScrollUp", "scroll 207 up", "", "vscroll 0 207;close;", 0, ""},
    {"ScrollEnd", "scroll 207 end", "", "vscroll 8 207;close;", 0, ""},
    {"ScrollSideways", "scroll 207 left", "scroll: needs a scroll bar and up, down or end", "close;", 0, ""},
    {"ScrollButton", "scroll 201 up", "scroll: needs a scroll bar and up, down or end", "close;", 0, ""},
    {"CloseWithMore", "close x", "close: takes no argument", "close;", 0, ""},
    {"DumpWithMore", "dump x", "dump: takes no argument", "close;", 0, ""},
    {"SleepNotANumber", "sleep x", "sleep: bad time 'x'", "close;", 0, ""},
    {"SleepNegative", "sleep -1", "sleep: bad time '-1'", "close;", 0, ""},
    {"SleepZero", "sleep 0", "", "close;", 0, ""},
};

class HeadlessCommand : public HeadlessDialog, public ::testing::WithParamInterface<CommandCase> {};

// What the command dialog printed, and the error lines of the commands.
struct Printed {
    std::vector<std::string> out;
    std::string errors;
};

// Runs the command dialog with proc on the input lines; heard starts empty.
Printed runCommands(int commands, const std::string &input, DlgProc proc)
{
    heard.clear();
    Printed p;
    if (write(commands, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
        ADD_FAILURE() << "input not written";
        return p;
    }
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(dlg_run(&commandDialog, nullptr, proc, 0), DONE);
    p.errors = ::testing::internal::GetCapturedStderr();
    p.out = lines(::testing::internal::GetCapturedStdout());
    return p;
}

std::string errorLine(const char *error) { return *error ? "vantrel-headless: " + std::string(error) + "\n" : ""; }

// The line, then "dump" and "close".
TEST_P(HeadlessCommand, DoesWhatItSaysOrGetsOneErrorLine)
{
    const CommandCase &c = GetParam();
    const Printed p = runCommands(commands, std::string(c.line) + "\ndump\nclose\n", commandProc);
    const std::vector<std::string> &out = p.out;
    EXPECT_EQ(p.errors, errorLine(c.error));
    EXPECT_EQ(heard, c.heard);
    // Nothing but the opening's lines, the dump and the end: a command
    // changes controls without a line, as the operator does.
    const auto dumped = std::find_if(out.begin(), out.end(), [](const std::string &l) { return l.starts_with("ctl "); });
    const long opening = 1 + static_cast<long>(std::size(commandControls)) + 2 + 1; // open, texts, the list's entries, enable
    ASSERT_EQ(dumped - out.begin(), opening);
    EXPECT_EQ(out.size(), opening + std::size(commandControls) + 1);
    const std::vector<std::string> entries(dumped - 3, dumped - 1);
    EXPECT_EQ(entries, (std::vector<std::string>{"entry 9006 206 0 one", "entry 9006 206 1 two"}));
    if (c.shownId) {
        EXPECT_NE(std::find(out.begin(), out.end(), c.shown), out.end()) << c.shown;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HeadlessCommand, ::testing::ValuesIn(commandCases),
                         [](const auto &row) { return std::string(row.param.name); });

// ---- pop-up menus and the clipboard -------------------------------------------

const DlgMenuItem menuItems[] = {{7, "Seven"}, {8, "Eight\\"}};

// A right click on the surface opens the menu; Go pastes, then copies.
intptr_t menuProc(Dialog *dlg, unsigned msg, uintptr_t wParam, intptr_t)
{
    if (msg == DLG_RBUTTON) {
        heard += "picked " + std::to_string(dlg_popupMenu(dlg, menuItems, 2)) + ";";
    } else if (msg == DLG_COMMAND && wParam == ID_GO) {
        heard += "pasted " + dlg_clipboardText() + ";";
        dlg_setClipboardText("copied\n");
    } else if (msg == DLG_CLOSE) {
        dlg_end(dlg, DONE);
    }
    return 1;
}

struct MenuCase {
    const char *name;
    const char *input;
    const char *error;   // the error line, or "" for none
    const char *heard;   // picks and pastes
    const char *printed; // the menu and clipboard lines, each ended by '|'
};

const char shown[] = "menu 9006 7 Seven|menu 9006 8 Eight\\\\|"; // the menu's lines
const MenuCase menuCases[] = {
    {"DismissedWithoutAnItem", "rclick 0", "", "picked 0;", shown},
    {"PicksTheItemNamed", "rclick 0 8", "", "picked 8;", shown},
    {"ItemTheMenuHasNot", "rclick 0 9", "rclick: the menu has no item 9", "picked 0;", shown},
    {"ItemNotANumber", "rclick 0 x", "rclick: bad menu item 'x'", "", ""},
    {"ItemZero", "rclick 0 0", "rclick: bad menu item '0'", "", ""},
    {"ItemWhereNoMenuOpens", "rclick 201 7", "rclick: no menu opened", "", ""},
    {"APickLastsOneClick", "rclick 0 7\nrclick 0", "", "picked 7;picked 0;",
     "menu 9006 7 Seven|menu 9006 8 Eight\\\\|menu 9006 7 Seven|menu 9006 8 Eight\\\\|"},
    {"PastesWhatAnotherProgramCopied", "clipboard a\\x42 c\nclick 201\nclick 201", "", "pasted aB c;pasted copied\n;",
     "clipboard copied\\n|clipboard copied\\n|"},
    {"BadEscapeLeavesTheClipboard", "clipboard x\nclipboard \\q\nclick 201", "clipboard: bad escape in '\\q'", "pasted x;",
     "clipboard copied\\n|"},
};

class HeadlessMenu : public HeadlessDialog, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(HeadlessMenu, ShowsItsItemsAndPicksTheOneNamed)
{
    const MenuCase &c = GetParam();
    const Printed p = runCommands(commands, std::string(c.input) + "\nclose\n", menuProc);
    std::string printed;
    for (const std::string &l : p.out)
        if (l.starts_with("menu ") || l.starts_with("clipboard "))
            printed += l + "|";
    EXPECT_EQ(p.errors, errorLine(c.error));
    EXPECT_EQ(heard, c.heard);
    EXPECT_EQ(printed, c.printed);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeadlessMenu, ::testing::ValuesIn(menuCases),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
