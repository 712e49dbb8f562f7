// SPDX-License-Identifier: GPL-3.0-or-later
// The station's shared state: flags read and written by the main thread, the
// keyer's receive thread and the message sender. The link's own flags are in
// link/linkstate.h.
//
// Every flag that more than one thread touches is a std::atomic; each has the
// writers named beside it.
#pragma once

#include "link/linkstate.h"

#include <atomic>
#include <cstdint>

extern std::atomic<int> g_isZarn2;        // the local keyer runs in Zarn2 mode (bring-up)
extern std::atomic<int> g_potLock;        // the keyer's pot sets the speed (main window, setup)
extern std::atomic<uint8_t> g_zarnVersion;   // the keyer's revision byte (bring-up)
extern std::atomic<uint8_t> g_zarnStatus;    // last status bits of the local keyer (event handler)
extern std::atomic<uint8_t> g_zarnSpeedPot;  // last pot value, WPM (event handler)
extern std::atomic<uint8_t> g_Pause;      // Pause button state (main window)
extern std::atomic<uint8_t> g_Tune;       // Tune button state (main window)
// The local keyer echoes its paddle signs but reports no paddle states: its
// paddles key the peer by their letters (keyer events; reset when a keyer is
// attached).
extern std::atomic<int> g_keyerLettersOnly;
// The station role: ROLE_CONVERSE, ROLE_CONTROLPOINT or ROLE_REMOTESIDE
// (any other value counts as converse); of the configuration now, or of the
// network bits netCfg.
int stationRole();
int stationRoleOf(int netCfg);

// The role's name as the operator reads it: "ControlPoint", "RemoteSide" or
// "Converse".
const char *stationRoleName();
