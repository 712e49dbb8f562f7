// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer's outputs and their timeline.
#include "outputs.h"

#include "simlog.h"

static int keySources = 0;          // KEY_* bits of what holds the key down
static bool pttLatch = false;       // the buffered PTT command's output
static bool tuneOn = false;         // tune, an output line of its own
static SimTime pttTail = 0;         // how long PTT stays on after the key went up; 0 for no tail
static SimTime tailEnd = SIM_NEVER; // when the running PTT tail ends; SIM_NEVER when none runs
// The outputs as the timeline last gave them, so that only changes are written.
static bool keyShown = false, pttShown = false, tuneShown = false;

// PTT is on for the latch, and with a tail while the key is down or the tail runs.
static bool pttNow() { return pttLatch || (pttTail > 0 && (keySources != 0 || tailEnd != SIM_NEVER)); }

static void show(bool *shown, bool now, const char *name, SimTime when)
{
    if (*shown == now)
        return;
    *shown = now;
    log_output(when, name, now);
}

// Writes what changed at when, the key first: PTT follows it.
static void showAll(SimTime when)
{
    show(&keyShown, keySources != 0, "key", when);
    show(&pttShown, pttNow(), "ptt", when);
    show(&tuneShown, tuneOn, "tune", when);
}

void outputs_advance(SimTime now)
{
    if (tailEnd > now)
        return;
    const SimTime end = tailEnd;
    tailEnd = SIM_NEVER;
    showAll(end);
}

void outputs_init(int pttTailMs)
{
    keySources = 0;
    pttLatch = tuneOn = false;
    pttTail = SimTime{pttTailMs} * 1000;
    tailEnd = SIM_NEVER;
    keyShown = pttShown = tuneShown = false;
    log_output(0, "key", false);
    log_output(0, "ptt", false);
    log_output(0, "tune", false);
}

void outputs_key(int source, bool down, SimTime when)
{
    outputs_advance(when); // a tail that ended before this change ended first
    const bool wasDown = keySources != 0;
    keySources = down ? keySources | source : keySources & ~source;
    if (keySources != 0)
        tailEnd = SIM_NEVER;
    else if (wasDown && pttTail > 0)
        tailEnd = when + pttTail;
    showAll(when);
}

void outputs_ptt(bool on, SimTime when)
{
    outputs_advance(when);
    pttLatch = on;
    showAll(when);
}

void outputs_tune(bool on, SimTime when)
{
    outputs_advance(when);
    tuneOn = on;
    outputs_key(KEY_TUNE, on, when);
}

void outputs_release(SimTime when)
{
    outputs_advance(when);
    keySources = 0;
    pttLatch = tuneOn = false;
    tailEnd = SIM_NEVER;
    showAll(when);
}

SimTime outputs_nextEvent() { return tailEnd; }

std::string outputs_describe()
{
    return std::string("keyout=") + (keySources != 0 ? "1" : "0") + " pttout=" + (pttNow() ? "1" : "0");
}
