// SPDX-License-Identifier: GPL-3.0-or-later
// The station's shared state.
#include "appstate.h"

#include "config.h"

// Holds the flags the threads share, all zero at start, and works out the role from the current
// configuration snapshot at each call, so no stored role can go stale.
std::atomic<int> g_isZarn2{0};
std::atomic<int> g_potLock{0};
std::atomic<uint8_t> g_zarnVersion{0};
std::atomic<uint8_t> g_zarnStatus{0};
std::atomic<uint8_t> g_zarnSpeedPot{0};
std::atomic<uint8_t> g_Pause{0};
std::atomic<uint8_t> g_Tune{0};
std::atomic<int> g_keyerLettersOnly{0};

int stationRole() { return stationRoleOf(config_snapshot()->netCfg); }

int stationRoleOf(int netCfg)
{
    // The other bits of netCfg must be masked off first, or the exact comparisons below would
    // miss.
    const int role = netCfg & NETCFG_ROLE;
    return role == ROLE_CONTROLPOINT || role == ROLE_REMOTESIDE ? role : ROLE_CONVERSE;
}

const char *stationRoleName()
{
    switch (stationRole()) {
    case ROLE_CONTROLPOINT: return "ControlPoint";
    case ROLE_REMOTESIDE: return "RemoteSide";
    default: return "Converse";
    }
}
