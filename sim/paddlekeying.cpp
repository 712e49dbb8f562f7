// SPDX-License-Identifier: GPL-3.0-or-later
// Keying from the paddles.
#include "paddlekeying.h"

#include "morse.h"
#include "outputs.h"

namespace {

enum class Phase {
    Idle,
    Element,    // a dit or dah is keyed
    ElementGap, // the dit after it
    SignEnd,    // the two further dits that end the sign
};

} // namespace

static Phase phase = Phase::Idle;  // what is in progress
static SimTime phaseEnd = 0;       // when it ends
static int closedPaddles = 0;      // the paddles closed now
static int rememberedPaddles = 0;  // paddles touched since their last element, keyed even when let go
static std::string elements;       // the sign so far, as dots and dashes
static char lastElement = 0;       // '.' or '-', for alternating with both paddles held

// Longer sequences are no sign; cap what a held paddle collects.
static constexpr size_t kMaxElements = 16;

void paddle_reset()
{
    phase = Phase::Idle;
    closedPaddles = rememberedPaddles = 0;
    elements.clear();
    lastElement = 0;
}

// Keys the next element at start: the paddle wanted, the other one than last
// time when both are.
static void startElement(SimTime start, int wpm)
{
    const int wanted = closedPaddles | rememberedPaddles;
    int paddle = wanted;
    if (wanted == (PADDLE_DIT | PADDLE_DAH))
        paddle = lastElement == '.' ? PADDLE_DAH : PADDLE_DIT;
    rememberedPaddles &= ~paddle;
    lastElement = paddle == PADDLE_DIT ? '.' : '-';
    if (elements.size() < kMaxElements)
        elements += lastElement;
    phase = Phase::Element;
    phaseEnd = start + morse_elementDits(lastElement) * morse_ditTime(wpm);
    outputs_key(KEY_PADDLE, true, start);
}

void paddle_stop(SimTime now)
{
    if (phase == Phase::Element)
        outputs_key(KEY_PADDLE, false, now);
    paddle_reset();
}

void paddle_set(int closed, SimTime now, int wpm)
{
    rememberedPaddles |= closed & ~closedPaddles;
    closedPaddles = closed;
    // A touch during the gaps continues the sign; while idle it starts one.
    if (rememberedPaddles && (phase == Phase::Idle || phase == Phase::SignEnd))
        startElement(now, wpm);
}

// Ends the phase in progress at phaseEnd.
static void finishPhase(int wpm, std::string *decoded)
{
    const SimTime end = phaseEnd;
    switch (phase) {
    case Phase::Element:
        outputs_key(KEY_PADDLE, false, end);
        phase = Phase::ElementGap;
        phaseEnd = end + morse_ditTime(wpm);
        break;
    case Phase::ElementGap:
        if (closedPaddles | rememberedPaddles) {
            startElement(end, wpm);
        } else {
            phase = Phase::SignEnd;
            phaseEnd = end + 2 * morse_ditTime(wpm);
        }
        break;
    default: // SignEnd
        if (char c = morse_decode(elements))
            *decoded += c;
        elements.clear();
        lastElement = 0;
        phase = Phase::Idle;
        break;
    }
}

void paddle_advance(SimTime now, int wpm, std::string *decoded)
{
    while (phase != Phase::Idle && phaseEnd <= now)
        finishPhase(wpm, decoded);
}

SimTime paddle_nextEvent() { return phase == Phase::Idle ? SIM_NEVER : phaseEnd; }

bool paddle_busy() { return phase != Phase::Idle; }
