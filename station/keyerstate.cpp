// SPDX-License-Identifier: GPL-3.0-or-later
// The local keyer's state.
#include "keyerstate.h"

#include "appstate.h"
#include "display.h"
#include "svcreport.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<KeyerState> state{KEYER_CLOSED};

void showState(KeyerState s)
{
    if (s != KEYER_OPEN) {
        show_localKeyer("Local Zarn Closed");
        return;
    }
    char status[48];
    std::snprintf(status, sizeof status, "Local Zarn%d V%d OnLine", g_isZarn2 ? 2 : 1, g_zarnVersion.load());
    show_localKeyer(status);
}

} // namespace

KeyerState keyer_state() { return state; }

void keyer_showState() { showState(state); }

void keyer_setState(KeyerState s)
{
    const KeyerState was = state.exchange(s);
    // Opening and the states a keyer can leave show as closed, once.
    if ((was == KEYER_OPEN) != (s == KEYER_OPEN))
        showState(s);
    svcreport_changed();
}
