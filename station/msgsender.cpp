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

int poState = TEXT;  // the parser's state; outlives runs, like the text it parses
uint8_t value = 0;   // the token argument being assembled
std::mutex parserLock; // a stopped run finishing its character shares the parser with the next run

std::mutex startLock;             // starts, the end of a run, reaping, closing, the list below
std::list<MtWorker> senders;      // sender threads: the running one, and stopped ones finishing a character
std::atomic<unsigned> currentRun{0}; // the run whose thread may go on; a thread of an older run stops
bool senderClosed = false;        // no run may start (the program is ending)
std::atomic<void (*)(uint8_t)> keyOneByte{nullptr}; // where a run's bytes go (openMessageSender)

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

// Keys one byte of a run where openMessageSender said.
void keyByte(uint8_t b)
{
    if (auto key = keyOneByte.load())
        key(b);
}

// Walks one run's own copy of its message, and reads no further than the
// buffer. While flow is stopped it sleeps until flow or a stop wakes it.
void msgThread(const RunText &text, unsigned run)
{
    const char *lpActiveMsg = text.data();
    const char *const end = text.data() + text.size();
    while (runGoesOn(run)) {
        if (lpActiveMsg == end || *lpActiveMsg == 0) {
            endRun(run);
            break;
        }
        if (!flow_wait([run] { return !runGoesOn(run); }))
            break;
        uint8_t ch1 = keyCase(static_cast<uint8_t>(*lpActiveMsg++));
        if (!keyable(&ch1))
            continue;
        uint8_t ch2 = 0, cnt = 0;
        const char *error = nullptr;
        {
            std::lock_guard<std::mutex> g(parserLock);
            parseStep(ch1, &ch1, &ch2, &cnt, &error);
        }
        // Shown without the lock: the box waits for the operator.
        if (error)
            badToken(error);
        if (cnt >= 1)
            keyByte(ch1);
        if (cnt == 2)
            keyByte(ch2);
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
    parseStep(ch, p1, p2, cnt, &error);
    if (error)
        badToken(error);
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
}

uint8_t keyCase(uint8_t ch) { return ch >= 'a' && ch <= 'z' ? static_cast<uint8_t>(ch - 'a' + 'A') : ch; }

void openMessageSender(void (*keyByte)(uint8_t))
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
