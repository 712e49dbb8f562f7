// SPDX-License-Identifier: GPL-3.0-or-later
// Open and Close of the station.
#include "bringup.h"

#include "actions.h"
#include "appstate.h"
#include "config.h"
#include "dispatcher.h"
#include "display.h"
#include "keyer/zarnmgr.h"
#include "keyerevents.h"
#include "msgsender.h"
#include "peerport.h"
#include "release.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

enum : uint8_t { FIRST_ZARN2_REVISION = 20, FIRST_PADDLE_REPORT_REVISION = 22 };

// After an Open, the keyer's first pass has switched Tune and Pause off;
// they read off this much later.
constexpr auto OPEN_SETTLE = std::chrono::milliseconds(100);

const char *openCommText(int rc)
{
    switch (rc) {
    case ZARN_ERR_OPEN: return "Comm Open Failed!";
    case ZARN_ERR_GETSTATE: return "GetComState Failed!";
    case ZARN_ERR_SETSTATE: return "SetComState Failed!";
    default: return "Unknown Comm Error!";
    }
}

const char *attachText(int rc)
{
    switch (rc) {
    case ZARN_ERR_NOECHO: return "No Echo Response";
    case ZARN_ERR_ECHOMISMATCH: return "Echo Mismatch";
    default: return "Zarn does not respond";
    }
}

// Opens the port and attaches the keyer; on failure logs why and releases
// the port.
bool attachKeyer()
{
    show_logLine("\r\nopenComm: ");
    int rc = zarn_openComm(zarnf.comPort);
    if (rc != 0) {
        show_logLine(openCommText(rc));
        show_logLine("\r\nCheck com port settings.");
        // The device and the system's reason, which the texts above leave
        // out: on Linux most often a missing dialout group membership.
        if (!zarn_openError().empty())
            show_logLine("\r\n" + zarn_openError());
        zarn_closeComm();
        return false;
    }
    show_logLine("\r\nAttach local Zarn: ");
    uint8_t revision = 0;
    keyerEvents_attached();
    rc = zarn_open(&revision);
    if (rc != 0) {
        show_logLine(attachText(rc));
        show_logLine("\r\nThe keyer's port: " + zarn_linePath());
        zarn_closeComm();
        return false;
    }
    g_zarnVersion = revision;
    return true;
}

// Loads the configured settings and puts the keyer into the mode its
// revision calls for.
void loadKeyer()
{
    const uint8_t revision = g_zarnVersion;
    show_logLine("\r\nLoad local Zarn settings");
    loadKeyerSettings(&zarnf.zarnState);
    if (revision < FIRST_ZARN2_REVISION) {
        zarn_setZarn1mode();
        g_isZarn2 = 0;
    } else {
        zarn_setZarn2mode();
        g_isZarn2 = 1;
        if (revision >= FIRST_PADDLE_REPORT_REVISION)
            zarn_paddlestat_on();
    }
    zarn_st_freq(zarnf.zarnState.stconst);
    g_zarnIsOpen = 1;
    char status[48];
    std::snprintf(status, sizeof status, "Local Zarn%d V%d OnLine", g_isZarn2 ? 2 : 1, revision);
    show_localKeyer(status);
}

// Every configured stage of Open, in order: 1 when each succeeded.
int openStages()
{
    show_logLine("\r\n--------------Begin Connect Log------------");
    zarn_setEventHandler(keyerEvent);
    if (!(zarnf.netCfg & NETCFG_NO_LOCAL_PORT)) {
        if (!attachKeyer())
            return 0;
        loadKeyer();
    }
    if (zarnf.netCfg & NETCFG_MODE_MASK)
        return linkStart();
    return 1;
}

// The keyer lets go of the transmitter and leaves in Zarn1 mode; Tune and
// Pause then read off, as the keyer is.
void closeKeyer()
{
    releaseKeyer();
    zarn_setZarn1mode();
    zarn_close();
    g_zarnIsOpen = 0;
    show_localKeyer("Local Zarn Closed");
    act_releaseTuneAndPause();
}

} // namespace

bool station_open()
{
    if (!openStages())
        return false;
    show_openButton(true);
    std::this_thread::sleep_for(OPEN_SETTLE);
    act_releaseTuneAndPause();
    return true;
}

// A message run ends first: it must not go on by itself after the next Open.
void station_close()
{
    stopMessageRun();
    if (g_zarnIsOpen) {
        saveState();
        closeKeyer();
    }
    linkClose();
    show_openButton(false);
}

bool station_isOpen() { return g_zarnIsOpen || linkIsUp(); }
