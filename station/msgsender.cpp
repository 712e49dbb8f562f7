// SPDX-License-Identifier: GPL-3.0-or-later
// The message sender thread and its token parser.
#include "msgsender.h"

#include "appstate.h"
#include "config.h"
#include "display.h"
#include "keyer/zarnmgr.h"
#include "link/linkstate.h"
#include "platform/mainthread.h"

#include <array>
#include <cstring>
#include <list>
#include <mutex>

std::atomic<int> activeMsg{0};

namespace {

enum ParserState { TEXT, COMMAND_LETTER, FIRST_ARGUMENT, SECOND_ARGUMENT, CLOSING_BRACKET };

// A run's step (its character parsed and its bytes keyed) happens under
// keyLock, after one more look at the run flag: once stopMessageRun has
// returned, no byte of the stopped run is keyed, so nothing of it comes
// after the release of a Clear. The parser's state is kept under it too (a
// stopped run's thread shares it with the next run's).
std::mutex keyLock;
int poState = TEXT;  // the parser's state; outlives runs, like the text it parses; keyLock
uint8_t value = 0;   // the token argument being assembled; keyLock

std::mutex startLock;             // starts, the end of a run, reaping, closing, the list below
std::list<MtWorker> senders;      // sender threads: the running one, and stopped ones finishing a character
std::atomic<unsigned> currentRun{0}; // the run whose thread may go on; a thread of an older run stops
bool senderClosed = false;        // no run may start (the program is ending)
std::atomic<MsgKeyByte> keyOneByte{nullptr}; // where a run's bytes go (openMessageSender)

// The bytes of one step, keyed under keyLock, and what they show, shown
// after it.
struct Step {
    uint8_t bytes[2];
    uint8_t count = 0;
    std::string shown;           // the units the step completed, as the send box shows them
    const char *error = nullptr; // the text of an error box the step calls for
};

using RunText = std::array<char, MSG_BUF_SIZE>;

void badToken(const char *text) { show_messageBox(text, "Error", BOX_WARNING); }

// One step of the parser; the text of an error box it calls for goes to
// *error instead of being shown, so that no box waits with the lock held.
void parseStep(uint8_t ch, uint8_t *p1, uint8_t *p2, uint8_t *cnt, const char **error);

// What a character of a stored message is keyed as. A line break or a tab
// (pasted text, an imported file) is a word space; any other byte that is no
// character is skipped (false): sent on, it would reach the keyer as a
// command.
bool keyable(uint8_t *ch)
{
    if (*ch == '\r' || *ch == '\n' || *ch == '\t')
        *ch = ' ';
    return zarn_isChar(*ch);
}

// True while run may go on: the run flag is set and no newer run has begun.
bool runGoesOn(unsigned run) { return activeMsg != 0 && currentRun == run; }

// The run reached the end of its text. The flag is cleared only if it still
// belongs to this run: a Clear and a new run may have come meanwhile.
void endRun(unsigned run)
{
    std::lock_guard<std::mutex> g(startLock);
    if (currentRun == run)
        activeMsg = 0;
}

// Keys the bytes of a step where openMessageSender said. keyLock held.
void keyStep(Step *s)
{
    if (auto key = keyOneByte.load())
        for (int i = 0; i < s->count; ++i)
            s->shown += key(s->bytes[i]);
}

// Shows a step in the send box and its error box, without keyLock: both wait
// for the main thread (and the box for the operator).
void showStep(const Step &s)
{
    show_sent(s.shown);
    if (s.error)
        badToken(s.error);
}

// What a run keyed, as whole units: whether a buffered speed of its own is
// in force, and whether a unit is half keyed (its arguments to come).
struct RunUnits {
    ZarnUnitReader reader;
    bool speedHeld = false;
};

void followUnits(RunUnits *units, const Step &s)
{
    for (int i = 0; i < s.count; ++i) {
        ZarnUnit u;
        if (zarnunit_feed(&units->reader, s.bytes[i], &u) != ZARN_UNIT_WHOLE)
            continue;
        if (zarnunit_setsSpeed(u))
            units->speedHeld = true;
        if (zarnunit_cancelsSpeed(u))
            units->speedHeld = false;
    }
}

// Parses character ch and keys what it becomes, unless the run was stopped:
// false then, and the parser is untouched.
bool runStep(unsigned run, uint8_t ch, RunUnits *units, Step *s)
{
    std::lock_guard<std::mutex> g(keyLock);
    if (!runGoesOn(run))
        return false;
    parseStep(ch, &s->bytes[0], &s->bytes[1], &s->count, &s->error);
    followUnits(units, *s);
    keyStep(s);
    return true;
}

// The end of the text: a buffered speed the run left in force is cancelled,
// so that the keyer keys at the speed the station shows again (not when a
// unit is half keyed: the cancel would become its argument).
void runEnd(unsigned run, const RunUnits &units)
{
    Step s;
    {
        std::lock_guard<std::mutex> g(keyLock);
        if (units.speedHeld && !zarnunit_pending(units.reader) && runGoesOn(run)) {
            s.bytes[0] = ZARN_BUF_CANCEL_WPM;
            s.count = 1;
            keyStep(&s);
        }
    }
    showStep(s);
    endRun(run);
}

// Walks one run's own copy of its message, and reads no further than the
// buffer. While flow is stopped it sleeps until flow or a stop wakes it.
void msgThread(const RunText &text, unsigned run)
{
    const char *lpActiveMsg = text.data();
    const char *const end = text.data() + text.size();
    RunUnits units;
    while (runGoesOn(run)) {
        if (lpActiveMsg == end || *lpActiveMsg == 0) {
            runEnd(run, units);
            break;
        }
        if (!flow_wait([run] { return !runGoesOn(run); }))
            break;
        uint8_t ch = keyCase(static_cast<uint8_t>(*lpActiveMsg++));
        if (!keyable(&ch))
            continue;
        Step s;
        if (!runStep(run, ch, &units, &s))
            break;
        showStep(s);
    }
}

// The command letter after '['.
void commandLetter(uint8_t ch, uint8_t *p1, uint8_t *p2, uint8_t *cnt, const char **error)
{
    switch (ch) {
    case 'H': *p1 = ZARN_BUF_HSCW; *cnt = 1; poState = FIRST_ARGUMENT; break;
    case 'K': *p1 = ZARN_BUF_KEY; *cnt = 1; poState = FIRST_ARGUMENT; break;
    case 'S': *p1 = ZARN_BUF_WPM; *cnt = 1; poState = FIRST_ARGUMENT; break;
    case 'W': *p1 = ZARN_BUF_WAIT; *cnt = 1; poState = FIRST_ARGUMENT; break;
    case 'M': *p1 = ZARN_BUF_MERGE; *cnt = 1; poState = CLOSING_BRACKET; break;
    case 'X': *p1 = ZARN_BUF_CANCEL_WPM; *cnt = 1; poState = CLOSING_BRACKET; break;
    case 'N': *p1 = ZARN_BUF_PTT; *p2 = 0x00; *cnt = 2; poState = CLOSING_BRACKET; break;
    case 'P': *p1 = ZARN_BUF_PTT; *p2 = 0x01; *cnt = 2; poState = CLOSING_BRACKET; break;
    default: *error = "Bad Buf Msg Cmd"; break;
    }
}

void parseStep(uint8_t ch, uint8_t *p1, uint8_t *p2, uint8_t *cnt, const char **error)
{
    *cnt = 0;
    switch (poState) {
    case TEXT:
        if (ch == '[') {
            poState = COMMAND_LETTER;
        } else {
            *p1 = ch;
            *cnt = 1;
        }
        break;
    case COMMAND_LETTER:
        commandLetter(ch, p1, p2, cnt, error);
        break;
    case FIRST_ARGUMENT:
        value = static_cast<uint8_t>((ch & 0x0F) * 10);
        poState = SECOND_ARGUMENT;
        break;
    case SECOND_ARGUMENT:
        value = static_cast<uint8_t>(value + (ch & 0x0F));
        *p1 = value;
        *cnt = 1;
        poState = CLOSING_BRACKET;
        break;
    default:
        if (ch != ']')
            *error = "Message Token Mismatch";
        poState = TEXT;
        break;
    }
}

} // namespace

void processMsg(uint8_t ch, uint8_t *p1, uint8_t *p2, uint8_t *cnt)
{
    const char *error = nullptr;
    {
        std::lock_guard<std::mutex> g(keyLock);
        parseStep(ch, p1, p2, cnt, &error);
    }
    if (error)
        badToken(error);
}

void resetMessageParser()
{
    std::lock_guard<std::mutex> g(keyLock);
    poState = TEXT;
    value = 0;
}

bool startMessageRun(int number, const char *msgBuf)
{
    std::lock_guard<std::mutex> g(startLock);
    if (activeMsg != 0 || senderClosed)
        return false;
    // Threads of stopped runs that have ended by now are reaped; one still
    // finishing its character (or held by an error box) goes on alone.
    senders.remove_if([](MtWorker &w) { return !mt_running(w) && mt_join(w, -1); });
    RunText text;
    std::memcpy(text.data(), msgBuf, text.size());
    const unsigned run = ++currentRun;
    activeMsg = number;
    flow_changed(); // the thread of a stopped run may be waiting for flow: it ends
    mt_start(senders.emplace_back(), [text, run] { msgThread(text, run); });
    return true;
}

void stopMessageRun()
{
    activeMsg = 0;
    flow_changed();
    // A step being keyed finishes first; none begins after it.
    std::lock_guard<std::mutex> g(keyLock);
}

uint8_t keyCase(uint8_t ch) { return ch >= 'a' && ch <= 'z' ? static_cast<uint8_t>(ch - 'a' + 'A') : ch; }

void openMessageSender(MsgKeyByte keyByte)
{
    std::lock_guard<std::mutex> g(startLock);
    keyOneByte = keyByte;
    senderClosed = false;
}

void closeMessageSender()
{
    {
        std::lock_guard<std::mutex> g(startLock);
        senderClosed = true;
    }
    stopMessageRun();
}

void joinMessageSenders()
{
    // Joined outside the lock: a thread reaching the end of its text takes it.
    std::list<MtWorker> ending;
    {
        std::lock_guard<std::mutex> g(startLock);
        ending.splice(ending.end(), senders);
    }
    for (MtWorker &w : ending)
        mt_join(w, -1);
}
