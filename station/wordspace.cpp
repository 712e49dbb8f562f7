// SPDX-License-Identifier: GPL-3.0-or-later
// Word spaces for letters keyed on the paddles.
#include "wordspace.h"

#include "appstate.h"
#include "clock.h"
#include "keyer/zarnmgr.h"
#include "platform/mainthread.h"
#include "routing.h"

namespace {

// The sign ended three dits after its last element; a word gap is taken
// once five have passed.
constexpr int DITS_AFTER_ECHO = 2;
// The dit at the keyer's speed; when neither the settings nor the pot gave
// one yet, a speed of 20 WPM.
constexpr int64_t DIT_US_AT_ONE_WPM = clock_ms(1200);
constexpr uint8_t SPEED_UNKNOWN_WPM = 20;

StationTimer pauseTimer; // the pause after the last echoed letter; main thread

int64_t ditUs()
{
    uint8_t wpm = g_keyerSpeed;
    if (wpm == 0)
        wpm = g_zarnSpeedPot;
    return DIT_US_AT_ONE_WPM / (wpm ? wpm : SPEED_UNKNOWN_WPM);
}

// The pause is a word gap unless the keyer keys again (a new sign, or text).
void pauseEnded()
{
    if (!(g_zarnStatus & ZARN_ST_BUSY))
        route_do(event(RT_WORD_SPACE, ' '));
}

} // namespace

void wordspace_echoed(uint8_t ch)
{
    if (ch == ' ' || route(RT_WORD_SPACE, route_now()) == Route{})
        return; // a space would go nowhere
    mt_call([] { clock_arm(&pauseTimer, DITS_AFTER_ECHO * ditUs(), pauseEnded); });
}

void wordspace_stop() { clock_cancel(&pauseTimer); }
