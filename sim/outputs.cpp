// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer's outputs and their timeline.
#include "outputs.h"

#include "simlog.h"

#include <algorithm>

static int keySources = 0;          // KEY_* bits of what holds the key down
static bool pttLatch = false;       // the buffered PTT command's output
static bool tuneOn = false;         // tune, an output line of its own
static SimTime pttTail = 0;         // how long PTT stays on after the key went up; 0 for no tail
static SimTime tailEnd = SIM_NEVER; // when the running PTT tail ends; SIM_NEVER when none runs
// The outputs as the timeline last gave them, so that only changes are written.
static bool keyShown = false, pttShown = false, tuneShown = false;
// The time of the changes not written yet. Changes at one time are written
// together, when a later one comes or at outputs_flush, so that an output
// that goes off and on again at the same time (a timed key-down and the
// element after it) shows no change at all.
static SimTime changedAt = 0;

// PTT is on for the latch, and with a tail while the key is down or the tail runs.
static bool pttNow() { return pttLatch || (pttTail > 0 && (keySources != 0 || tailEnd != SIM_NEVER)); }

static void show(bool *shown, bool now, const char *name)
{
    if (*shown == now)
        return;
    *shown = now;
    log_output(changedAt, name, now);
}

void outputs_flush()
{
    show(&keyShown, keySources != 0, "key"); // the key first: PTT follows it
    show(&pttShown, pttNow(), "ptt");
    show(&tuneShown, tuneOn, "tune");
}

// A change at when comes: the changes before it are written first, with a
// tail that ran out before it.
static void changeAt(SimTime when)
{
    if (tailEnd <= when) {
        if (tailEnd > changedAt)
            outputs_flush();
        changedAt = std::max(changedAt, tailEnd);
        tailEnd = SIM_NEVER;
    }
    if (when > changedAt)
        outputs_flush();
    changedAt = when;
}

void outputs_advance(SimTime now)
{
    if (tailEnd <= now)
        changeAt(tailEnd);
}

void outputs_init(int pttTailMs)
{
    keySources = 0;
    pttLatch = tuneOn = false;
    pttTail = SimTime{pttTailMs} * 1000;
    tailEnd = SIM_NEVER;
    keyShown = pttShown = tuneShown = false;
    changedAt = 0;
    log_output(0, "key", false);
    log_output(0, "ptt", false);
    log_output(0, "tune", false);
}

void outputs_key(int source, bool down, SimTime when)
{
    changeAt(when);
    const bool wasDown = keySources != 0;
    keySources = down ? keySources | source : keySources & ~source;
    if (keySources != 0)
        tailEnd = SIM_NEVER;
    else if (wasDown && pttTail > 0)
        tailEnd = when + pttTail;
}

void outputs_ptt(bool on, SimTime when)
{
    changeAt(when);
    pttLatch = on;
}

void outputs_tune(bool on, SimTime when)
{
    changeAt(when);
    tuneOn = on;
    outputs_key(KEY_TUNE, on, when);
}

void outputs_release(SimTime when)
{
    changeAt(when);
    keySources = 0;
    pttLatch = tuneOn = false;
    tailEnd = SIM_NEVER;
}

SimTime outputs_nextEvent() { return tailEnd; }

std::string outputs_describe()
{
    return std::string("keyout=") + (keySources != 0 ? "1" : "0") + " pttout=" + (pttNow() ? "1" : "0");
}
