// SPDX-License-Identifier: GPL-3.0-or-later
// Applying a new station configuration: the one way the record changes.
// The setup dialog, the message editor and the speed controls each make a
// new record from zarnf and hand it here; station_applyConfig stores it,
// publishes it to the other threads (config.h), and as far as its caller
// asks, saves it and loads its settings into the keyers.
//
// Thread context: the main thread.
#pragma once

#include "config.h"

#include <cstdint>

// How far a new record reaches beyond the station's memory.
enum class ConfigReach {
    MEMORY,           // kept until the next save: a speed, a setup Done that failed a test
    SAVED,            // saved as well: the message editor's Save
    SAVED_AND_PUSHED, // saved, and the keyer settings loaded into the local keyer
                      // and, at a connected control point, sent to the peer
                      // (update_defaults): the setup dialog's Done
};

// Makes cfg the station's configuration, as far as reach says. Returns the
// save's result (saveState: 0 after a reported failure), or 1 when nothing
// was saved.
int station_applyConfig(const StationConfig &cfg, ConfigReach reach);

// A speed set from the main window (its arrows or its speed box): kept in
// memory until the next save. It is not sent anywhere from here.
void station_keepSpeed(uint8_t wpm);
