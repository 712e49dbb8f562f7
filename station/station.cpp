// SPDX-License-Identifier: GPL-3.0-or-later
// The station's life.
#include "station.h"

#include "actions.h"
#include "backlog.h"
#include "bringup.h"
#include "clock.h"
#include "display.h"
#include "keyerheal.h"
#include "keyerstate.h"
#include "keyer/zarnmgr.h"
#include "msgsender.h"
#include "peerflow.h"
#include "peerport.h"
#include "platform/mainthread.h"
#include "release.h"
#include "speed.h"
#include "svcreport.h"

namespace {

constexpr int64_t HEARTBEAT_US = clock_ms(2000);
StationTimer heartbeat; // the 2-second tick; main thread

void tick()
{
    // Each run arms the next, so the heartbeat lasts only as long as tick keeps doing this.
    clock_arm(&heartbeat, HEARTBEAT_US, tick);
    peerport_heartbeat();
    backlog_tick();
    keyerheal_tick();
    show_tick();
    svcreport_tick();
}

} // namespace

void station_start(const StationPorts &set)
{
    ports_install(set);
    openMessageSender(act_keyByte);
    backlog_start(peerflow_changed);
    clock_arm(&heartbeat, HEARTBEAT_US, tick);
}

void station_stop()
{
    clock_stop();
    closeMessageSender();
    // Has to precede the join below: a sender thread still waiting on a main-thread call would
    // wait for this thread while this thread waits for it.
    mt_shutdown();
    station_endOpening();
    joinMessageSenders();
    backlog_stop();
    releaseTransmitter();
    ports().keyer->closeLine();
}

void station_windowShown()
{
    keyer_showState();
    show_remoteKeyer("Remote Zarn Closed");
    show_network("No Network Connection");
    // Needs the configuration loaded: a stored speed of 0 sets the pot lock and leaves the box's
    // number alone, while 25 clears the lock and shows 25.
    speed_fromConfig();
}

void station_clockWoke() { clock_run(); }
