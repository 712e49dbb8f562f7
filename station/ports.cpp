// SPDX-License-Identifier: GPL-3.0-or-later
// The station's ports, and the real keyer, link and clock behind them.
#include "ports.h"

#include <atomic>
#include <chrono>

const KeyerPort KEYER_MODULE = {
    zarn_openComm,     zarn_openError,     zarn_linePath,       zarn_portPath,   zarn_portLink,   zarn_open,       zarn_close,
    zarn_closeComm,    zarn_setEventHandler, zarn_getstatus,    zarn_send_defaults,
    zarn_setZarn1mode, zarn_setZarn2mode,  zarn_paddlestat_on,  zarn_st_freq,    zarn_wpm,
    zarn_key,          zarn_pause,         zarn_directkey,      zarn_directkeyAt, zarn_backspace,  zarn_release,
    zarn_waitSent,     zarn_queueUnit,     zarn_xoff,           zarn_silentWhileBusyUs, zarn_getspeedpot,
    zarn_wpmAsked,
};

const PeerPort LINK_SOCKET = {sendPacket};

namespace {

int64_t steadyNow()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void noWakeUp(int64_t) {}

// The set in use, swapped whole: readers on other threads see one set.
std::atomic<const StationPorts *> current{nullptr};
StationPorts sets[2]; // the one in use and the one being filled; main thread
int filling = 0;

const StationPorts DEFAULTS = {&KEYER_MODULE, &LINK_SOCKET, nullptr, &STEADY_CLOCK};

} // namespace

const ClockPort STEADY_CLOCK = {steadyNow, noWakeUp};

void ports_install(const StationPorts &set)
{
    StationPorts &next = sets[filling];
    next.keyer = set.keyer ? set.keyer : DEFAULTS.keyer;
    next.peer = set.peer ? set.peer : DEFAULTS.peer;
    next.view = set.view;
    next.clock = set.clock ? set.clock : DEFAULTS.clock;
    current.store(&next);
    filling = 1 - filling;
}

const StationPorts &ports()
{
    const StationPorts *set = current.load();
    return set ? *set : DEFAULTS;
}
