// The message sender thread and its token parser.
#include "msgsender.h"

#include "appstate.h"
#include "config.h"
#include "keyer/zarnmgr.h"
#include "link/packet.h"
#include "platform/dialog.h"
#include "platform/mainthread.h"
#include "resources/ids.h"

#include <chrono>
#include <cstring>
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

std::mutex startLock;            // one start at a time, from the main or the receive thread
MtWorker sender;                 // the one sender thread
char runText[MSG_BUF_SIZE];      // the running message, copied at its start
const char *lpActiveMsg = nullptr; // next character of the run; the sender thread's own

void badToken(const char *text) { dlg_messageBox(nullptr, text, "Error", MB_ICONEXCLAMATION); }

// Emits one byte: to the peer, to the local keyer, and to the end of the
// send box. A zero byte shows nothing.
void emit(uint8_t b)
{
    if (g_Connected)
        sendPacket(PKT_CHAR, b, 0, nullptr);
    zarn_char(b);
    Dialog *main = g_hMainDlg;
    dlg_editSetSel(main, IDC_SEND, DLG_SEL_END, DLG_SEL_END);
    dlg_editReplaceSel(main, IDC_SEND, b ? std::string(1, static_cast<char>(b)) : std::string());
}

uint8_t upperCase(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

void msgThread()
{
    const char *end = runText + MSG_BUF_SIZE;
    while (activeMsg != 0) {
        if (lpActiveMsg == end || *lpActiveMsg == 0) {
            activeMsg = 0;
            break;
        }
        if (zarn_xoff_ip() != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(FLOW_POLL_MS));
            continue;
        }
        uint8_t ch1 = upperCase(static_cast<uint8_t>(*lpActiveMsg++));
        uint8_t ch2 = 0, cnt = 0;
        processMsg(ch1, &ch1, &ch2, &cnt);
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
    if (activeMsg != 0 || mt_running(sender))
        return false;
    mt_join(sender, -1); // the last run's thread has ended; reap it
    {
        std::lock_guard<std::mutex> t(g_msgTextLock);
        std::memcpy(runText, msgBuf, MSG_BUF_SIZE);
    }
    lpActiveMsg = runText;
    activeMsg = number;
    mt_start(sender, msgThread);
    return true;
}

void stopMessageSender()
{
    std::lock_guard<std::mutex> g(startLock);
    activeMsg = 0;
    mt_join(sender, -1);
}
