// SPDX-License-Identifier: GPL-3.0-or-later
// The speed the station keys at, and who sets it: the operator, with the
// main window's speed box and arrows, or the keyer's pot ("Pot Lock", which
// the record stores as speed 0). This module keeps the pot lock
// (g_potLock) and shows the speed box as it stands; the window and the
// setup dialog tell it what the operator chose.
//
// Thread context: the main thread.
#pragma once

#include "keyer/zarnsettings.h"

// The configuration's speed applies: the pot lock when it is 0, else the
// speed shown in the box, which the operator may change.
void speed_fromConfig();
// A Done of Setup: the speed it stores in *zs. With Pot Lock ticked, 0 and
// the pot lock; without, the pot's last report when a keyer is there and
// the lock was on when Setup opened, else the stored speed, kept within the
// pot's range (which this Done may have changed). The box shows it.
void speed_fromSetup(bool potLock, bool lockedAtOpening, ZarnSettings *zs);
// The pot's range changed: a speed shown above its new highest is cut to
// it, and the keyer is asked where its pot stands.
void speed_rangeChanged(unsigned highest);
