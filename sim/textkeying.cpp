// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer's text buffer and the keying of what it holds.
#include "textkeying.h"

#include "morse.h"

#include <deque>

namespace {

enum class Phase {
    Idle,  // nothing in progress
    Sign,  // the elements of a sign; the echo is due at its end
    Space, // a word space; the echo of the space is due at its end
    Gap,   // the three dits after a sign
    Wait,  // a buffered wait
};

// The size of an entry in the buffer, in received bytes.
int entrySize(const SimCommand &cmd) { return cmd.kind == CmdKind::Text ? 1 : 1 + cmd.argCount; }

} // namespace

static std::deque<SimCommand> textQueue; // characters and buffered commands not yet started
static int queuedBytes = 0;              // their size in received bytes (the flow-stop measure)
static int textCapacity = 0;             // the most bytes the buffer holds
static Phase phase = Phase::Idle;        // what is in progress
static SimTime phaseEnd = 0;             // when it ends
static SimTime phaseDit = 0;             // dit length of the sign in progress, for its gap
static std::string phaseEcho;            // the characters of the sign in progress
static SimTime freeAt = -1;              // when the last entry ended, so that the next starts there
                                         // and not late; -1 once the keyer has stood idle
static int bufferedWpm = 0;              // speed set by 1C, 0 when none is in force
static int hscwSpeed = 0;                // the last 1D argument, recorded only
static bool pttOn = false;               // PTT output set by 18
static bool keyDown = false;             // key output set by 19

void text_reset(int capacity)
{
    textCapacity = capacity;
    text_clear();
    pttOn = keyDown = false;
    hscwSpeed = 0;
}

bool text_push(const SimCommand &cmd)
{
    const int size = entrySize(cmd);
    if (queuedBytes + size > textCapacity)
        return false;
    textQueue.push_back(cmd);
    queuedBytes += size;
    return true;
}

int text_bytes() { return queuedBytes; }

bool text_backspace()
{
    if (textQueue.empty())
        return false;
    queuedBytes -= entrySize(textQueue.back());
    textQueue.pop_back();
    return true;
}

void text_clear()
{
    textQueue.clear();
    queuedBytes = 0;
    phase = Phase::Idle;
    phaseEcho.clear();
    freeAt = -1;
    bufferedWpm = 0;
}

// Starts the sign of chars (two when merged, one dit apart) at start.
// Characters without a sign add nothing; with no sign at all the characters
// count as keyed at once.
static void startSign(const std::string &chars, SimTime start, int wpm, std::string *keyed)
{
    int units = 0;
    bool any = false;
    for (char c : chars) {
        if (const char *sign = morse_sign(static_cast<uint8_t>(c))) {
            units += (any ? 1 : 0) + morse_units(sign);
            any = true;
        }
    }
    if (!any) {
        *keyed += chars;
        return;
    }
    phase = Phase::Sign;
    phaseDit = morse_ditTime(wpm);
    phaseEnd = start + units * phaseDit;
    phaseEcho = chars;
}

// Starts the next queued entry at start.
static void startEntry(const SimCommand &cmd, SimTime start, int wpm, std::string *keyed)
{
    freeAt = start; // entries that take no time leave the keyer free at once
    if (cmd.kind == CmdKind::Text && cmd.code == ' ') {
        phase = Phase::Space;
        phaseEnd = start + 4 * morse_ditTime(wpm);
        return;
    }
    if (cmd.kind == CmdKind::Text) {
        startSign(std::string(1, static_cast<char>(cmd.code)), start, wpm, keyed);
        return;
    }
    const uint8_t arg = cmd.args[0];
    switch (cmd.code) {
    case BUF_PTT:
        pttOn = arg != 0;
        break;
    case BUF_KEY:
        keyDown = arg != 0;
        break;
    case BUF_WAIT:
        if (arg > 0) {
            phase = Phase::Wait;
            phaseEnd = start + SimTime{arg} * 1000000;
        }
        break;
    case BUF_MERGE:
        startSign(std::string{static_cast<char>(cmd.args[0]), static_cast<char>(cmd.args[1])}, start, wpm, keyed);
        break;
    case BUF_SPEED:
        bufferedWpm = arg;
        break;
    case BUF_HSCW:
        hscwSpeed = arg;
        break;
    case BUF_CANCEL_SPEED:
        bufferedWpm = 0;
        break;
    default: // BUF_NULL
        break;
    }
}

// Ends the phase in progress at phaseEnd.
static void finishPhase(std::string *keyed)
{
    const SimTime end = phaseEnd;
    if (phase == Phase::Sign) {
        *keyed += phaseEcho;
        phaseEcho.clear();
        phase = Phase::Gap;
        phaseEnd = end + 3 * phaseDit;
        return;
    }
    if (phase == Phase::Space)
        *keyed += ' ';
    phase = Phase::Idle;
    freeAt = end;
}

void text_advance(SimTime now, int baseWpm, bool hold, std::string *keyed)
{
    for (;;) {
        if (phase != Phase::Idle) {
            if (phaseEnd > now)
                return;
            finishPhase(keyed);
            continue;
        }
        if (hold || textQueue.empty()) {
            freeAt = -1;
            return;
        }
        const SimCommand cmd = textQueue.front();
        textQueue.pop_front();
        queuedBytes -= entrySize(cmd);
        startEntry(cmd, freeAt < 0 ? now : freeAt, bufferedWpm > 0 ? bufferedWpm : baseWpm, keyed);
    }
}

SimTime text_nextEvent() { return phase == Phase::Idle ? SIM_NEVER : phaseEnd; }

bool text_busy() { return phase != Phase::Idle; }

bool text_waiting() { return phase == Phase::Wait; }

bool text_pending() { return phase != Phase::Idle || !textQueue.empty(); }

std::string text_describe()
{
    static const char *const kPhaseNames[] = {"-", "sign", "space", "gap", "wait"};
    return std::string("keying=") + kPhaseNames[static_cast<int>(phase)] + " ptt=" + (pttOn ? "1" : "0") +
           " key=" + (keyDown ? "1" : "0") + " bufwpm=" + std::to_string(bufferedWpm) +
           " hscw=" + std::to_string(hscwSpeed);
}
