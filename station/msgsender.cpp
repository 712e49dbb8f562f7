// The message sender thread and its token parser.
#include "msgsender.h"

#include "appstate.h"
#include "config.h"
#include "keyer/zarnmgr.h"
#include "link/packet.h"
#include "platform/dialog.h"
#include "platform/mainthread.h"
#include "sendbox.h"

#include <array>
#include <chrono>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>

std::atomic<int> activeMsg{0};

namespace {

enum ParserState { TEXT, COMMAND_LETTER, FIRST_ARGUMENT, SECOND_ARGUMENT, CLOSING_BRACKET };

// Buffered keyer commands that tokens turn into.
enum : uint8_t {
    BUF_PTT = 0x18,
    BUF_KEY = 0x19,
    BUF_WAIT = 0x1A,
    BUF_MERGE = 0x1B,
    BUF_WPM = 0x1C,
    BUF_HSCW = 0x1D,
    BUF_CANCEL_WPM = 0x1E,
};

enum { FLOW_POLL_MS = 5 };

int poState = TEXT;  // the parser's state; outlives runs, like the text it parses
uint8_t value = 0;   // the token argument being assembled
std::mutex parserLock; // a stopped run finishing its character shares the parser with the next run

std::mutex startLock;             // starts (main or receive thread), reaping, the list below
std::list<MtWorker> senders;      // sender threads: the running one, and stopped ones finishing a character
std::atomic<unsigned> currentRun{0}; // the run whose thread may go on; a thread of an older run stops

using RunText = std::array<char, MSG_BUF_SIZE>;

void badToken(const char *text) { dlg_messageBox(nullptr, text, "Error", MB_ICONEXCLAMATION); }

// Emits one byte: to the peer, to the local keyer, and to the end of the
// send box. A zero byte shows nothing.
void emit(uint8_t b)
{
    if (g_Connected)
        sendPacket(PKT_CHAR, b, 0, nullptr);
    zarn_char(b);
    appendToSendBox(b);
}

uint8_t upperCase(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

// Walks one run's own copy of its message. It goes on while the run flag is
// set and no newer run has begun, and reads no further than the buffer.
void msgThread(const RunText &text, unsigned run)
{
    const char *lpActiveMsg = text.data();
    const char *const end = text.data() + text.size();
    while (activeMsg != 0 && currentRun == run) {
        if (lpActiveMsg == end || *lpActiveMsg == 0) {
            activeMsg = 0; // still the current run: no other can have started
            break;
        }
        if (zarn_xoff_ip() != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(FLOW_POLL_MS));
            continue;
        }
        uint8_t ch1 = upperCase(static_cast<uint8_t>(*lpActiveMsg++));
        uint8_t ch2 = 0, cnt = 0;
        {
            std::lock_guard<std::mutex> g(parserLock);
            processMsg(ch1, &ch1, &ch2, &cnt);
        }
        if (cnt >= 1)
            emit(ch1);
        if (cnt == 2)
            emit(ch2);
    }
}

// The command letter after '['.
void commandLetter(uint8_t ch, uint8_t *p1, uint8_t *p2, uint8_t *cnt)
{
    switch (ch) {
    case 'H': *p1 = BUF_HSCW; *cnt = 1; poState = FIRST_ARGUMENT; break;
    case 'K': *p1 = BUF_KEY; *cnt = 1; poState = FIRST_ARGUMENT; break;
    case 'S': *p1 = BUF_WPM; *cnt = 1; poState = FIRST_ARGUMENT; break;
    case 'W': *p1 = BUF_WAIT; *cnt = 1; poState = FIRST_ARGUMENT; break;
    case 'M': *p1 = BUF_MERGE; *cnt = 1; poState = CLOSING_BRACKET; break;
    case 'X': *p1 = BUF_CANCEL_WPM; *cnt = 1; poState = CLOSING_BRACKET; break;
    case 'N': *p1 = BUF_PTT; *p2 = 0x00; *cnt = 2; poState = CLOSING_BRACKET; break;
    case 'P': *p1 = BUF_PTT; *p2 = 0x01; *cnt = 2; poState = CLOSING_BRACKET; break;
    default: badToken("Bad Buf Msg Cmd"); break;
    }
}

} // namespace

void processMsg(uint8_t ch, uint8_t *p1, uint8_t *p2, uint8_t *cnt)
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
        commandLetter(ch, p1, p2, cnt);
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
            badToken("Message Token Mismatch");
        poState = TEXT;
        break;
    }
}

bool startMessageRun(int number, const char *msgBuf)
{
    std::lock_guard<std::mutex> g(startLock);
    if (activeMsg != 0)
        return false;
    // Threads of stopped runs that have ended by now are reaped; one still
    // finishing its character (or held by an error box) goes on alone.
    senders.remove_if([](MtWorker &w) { return !mt_running(w) && mt_join(w, -1); });
    RunText text;
    {
        std::lock_guard<std::mutex> t(g_msgTextLock);
        std::memcpy(text.data(), msgBuf, text.size());
    }
    const unsigned run = ++currentRun;
    activeMsg = number;
    mt_start(senders.emplace_back(), [text, run] { msgThread(text, run); });
    return true;
}

void stopMessageSender()
{
    std::lock_guard<std::mutex> g(startLock);
    activeMsg = 0;
    for (MtWorker &w : senders)
        mt_join(w, -1);
    senders.clear();
}
