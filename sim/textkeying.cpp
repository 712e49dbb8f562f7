// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer's text buffer and the keying of what it holds.
#include "textkeying.h"

#include "morse.h"
#include "outputs.h"

#include <deque>

namespace {

enum class Phase {
    Idle,    // nothing in progress
    Sign,    // the elements of a sign and the dits between them
    Space,   // a word space; the echo of the space is due at its end
    Gap,     // the three dits after a sign
    Wait,    // a buffered wait
    KeyDown, // a timed key-down (19 with timedKey)
};

// The size of an entry in the buffer, in received bytes.
int entrySize(const SimCommand &cmd) { return cmd.kind == CmdKind::Text ? 1 : 1 + cmd.argCount; }

// How long a timed key-down of 19 00 lasts.
constexpr SimTime kShortestKeyDown = 1000;

} // namespace

static TextRules rules;                  // how this keyer works off the buffer
static std::deque<SimCommand> textQueue; // characters and buffered commands not yet started
static int queuedBytes = 0;              // their size in received bytes (the flow-stop measure)
static int textCapacity = 0;             // the most bytes the buffer holds
static Phase phase = Phase::Idle;        // what is in progress
static SimTime phaseEnd = 0;             // when it, or the element or dit of the sign, ends
static SimTime phaseDit = 0;             // dit length of the sign in progress, for its elements and gap
static std::string signElements;         // the sign in progress as dots and dashes
static size_t elementAt = 0;             // the element of it keyed now, or next after the dit between
static bool elementDown = false;         // an element is keyed now: the text holds the key down
static std::string phaseEcho;            // the characters of the sign in progress, until echoed
static SimTime freeAt = -1;              // when the last entry ended, so that the next starts there
                                         // and not late; -1 once the keyer has stood idle
static int bufferedWpm = 0;              // speed set by 1C, 0 when none is in force
static int hscwSpeed = 0;                // the last 1D argument, recorded only
static bool pttOn = false;               // PTT output set by 18
static bool keyDown = false;             // key output set by 19 (latched, or for a timed key-down)

void text_setRules(const TextRules &r) { rules = r; }

void text_reset(int capacity, SimTime now)
{
    textCapacity = capacity;
    text_clear(now);
    text_release(now);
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

void text_clear(SimTime now)
{
    if (elementDown)
        outputs_key(KEY_TEXT, false, now);
    elementDown = false;
    textQueue.clear();
    queuedBytes = 0;
    phaseEcho.clear();
    bufferedWpm = 0;
    if (phase != Phase::KeyDown) {
        phase = Phase::Idle;
        freeAt = -1;
    }
}

static void setKey(bool down, SimTime when)
{
    keyDown = down;
    outputs_key(KEY_BUFFERED, down, when);
}

void text_release(SimTime now)
{
    if (phase == Phase::KeyDown) {
        phase = Phase::Idle;
        freeAt = -1;
    }
    setKey(false, now);
    pttOn = false;
    outputs_ptt(false, now);
}

void text_cancelSpeed() { bufferedWpm = 0; }

// Keys the sign's element elementAt from start.
static void keyElement(SimTime start)
{
    elementDown = true;
    outputs_key(KEY_TEXT, true, start);
    phaseEnd = start + morse_elementDits(signElements[elementAt]) * phaseDit;
}

// Starts the sign of chars (two when merged, one dit apart) at start.
// Characters without a sign add nothing; with no sign at all the characters
// count as keyed at once.
static void startSign(const std::string &chars, SimTime start, int wpm, std::string *keyed)
{
    signElements.clear();
    for (char c : chars)
        if (const char *sign = morse_sign(static_cast<uint8_t>(c)))
            signElements += sign;
    if (signElements.empty()) {
        *keyed += chars;
        return;
    }
    phase = Phase::Sign;
    phaseDit = morse_ditTime(wpm);
    phaseEcho = chars;
    elementAt = 0;
    keyElement(start);
}

// The buffered key command at start: a latch, or a key-down of n seconds.
static void startKey(uint8_t arg, SimTime start)
{
    if (!rules.timedKey) {
        setKey(arg != 0, start);
        return;
    }
    setKey(true, start);
    phase = Phase::KeyDown;
    phaseEnd = start + (arg > 0 ? SimTime{arg} * 1000000 : kShortestKeyDown);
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
        outputs_ptt(pttOn, start);
        break;
    case BUF_KEY:
        startKey(arg, start);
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

// Ends the element in progress at end: the dit to the next one, or the
// sign's gap after the last.
static void finishElement(SimTime end, std::string *keyed)
{
    elementDown = false;
    outputs_key(KEY_TEXT, false, end);
    if (++elementAt < signElements.size()) {
        phaseEnd = end + phaseDit;
        return;
    }
    if (!rules.echoAfterGap) {
        *keyed += phaseEcho;
        phaseEcho.clear();
    }
    phase = Phase::Gap;
    phaseEnd = end + 3 * phaseDit;
}

// Ends what is in progress at phaseEnd.
static void finishPhase(std::string *keyed)
{
    const SimTime end = phaseEnd;
    switch (phase) {
    case Phase::Sign:
        if (elementDown)
            finishElement(end, keyed);
        else
            keyElement(end);
        return;
    case Phase::Gap:
        *keyed += phaseEcho; // with echoAfterGap; else echoed already
        phaseEcho.clear();
        break;
    case Phase::Space:
        *keyed += ' ';
        break;
    case Phase::KeyDown:
        setKey(false, end);
        break;
    default: // Wait
        break;
    }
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
    static const char *const kPhaseNames[] = {"-", "sign", "space", "gap", "wait", "key"};
    return std::string("keying=") + kPhaseNames[static_cast<int>(phase)] + " ptt=" + (pttOn ? "1" : "0") +
           " key=" + (keyDown ? "1" : "0") + " bufwpm=" + std::to_string(bufferedWpm) +
           " hscw=" + std::to_string(hscwSpeed);
}
