// SPDX-License-Identifier: GPL-3.0-or-later
// Applying a new station configuration.
#include "applyconfig.h"

#include "dispatcher.h"

int station_applyConfig(const StationConfig &cfg, ConfigReach reach)
{
    config_store(cfg);
    if (reach == ConfigReach::MEMORY)
        return 1;
    const int saved = saveState();
    // A failed save does not stop the push; the failure only shows in the returned value.
    if (reach == ConfigReach::SAVED_AND_PUSHED)
        update_defaults();
    return saved;
}

void station_keepSpeed(uint8_t wpm)
{
    // Copying the whole record keeps every setting but the speed.
    StationConfig cfg = zarnf;
    cfg.zarnState.speed = wpm;
    station_applyConfig(cfg, ConfigReach::MEMORY);
}
