// SPDX-License-Identifier: GPL-3.0-or-later
// The speed and the pot lock.
#include "speed.h"

#include "appstate.h"
#include "config.h"
#include "display.h"
#include "keyerstate.h"
#include "ports.h"

#include <algorithm>

namespace {

// The pot sets the speed (the box locked), or the box shows wpm.
void showLock(bool locked, unsigned wpm)
{
    g_potLock = locked ? 1 : 0;
    if (!locked)
        show_speed(wpm);
    show_speedLocked(locked);
}

} // namespace

void speed_fromConfig()
{
    const uint8_t speed = zarnf.zarnState.speed;
    showLock(speed == 0, speed);
}

void speed_fromSetup(bool potLock, bool lockedAtOpening, ZarnSettings *zs)
{
    if (potLock) {
        zs->speed = 0;
        showLock(true, 0);
        return;
    }
    if (keyer_isOpen() && lockedAtOpening)
        zs->speed = g_zarnSpeedPot;
    zs->speed = static_cast<uint8_t>(std::clamp<int>(zs->speed, zs->minwpm, zs->minwpm + zs->wpmrange));
    showLock(false, zs->speed);
}

void speed_rangeChanged(unsigned highest)
{
    ports().keyer->askPot();
    show_speedAtMost(highest);
}
