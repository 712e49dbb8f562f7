// SPDX-License-Identifier: GPL-3.0-or-later
// The station's reports to its service manager.
#include "svcreport.h"

#include "appstate.h"
#include "config.h"
#include "journal.h"
#include "keyerstate.h"
#include "link/peerconn.h"
#include "platform/mainthread.h"
#include "platform/svcnotify.h"

#include <atomic>
#include <cstring>
#include <string>

namespace {

// How far the station has come since its start.
enum Stage {
    STAGE_STARTING, // its Open at start has not ended yet
    STAGE_READY,    // it serves
    STAGE_FAILED,   // it cannot serve, and ends
    STAGE_STOPPING, // it ends (a stop signal, or after a failure)
};

std::atomic<bool> on{false}; // svcreport_start was called; read on any thread
// Main thread only (the calls from other threads move there):
void (*giveUp)() = nullptr;  // ends the program with a failure
Stage stage = STAGE_STARTING;
bool watchdog = false;       // the manager keeps a watchdog on the station
bool readySent = false;      // the manager has taken READY=1
std::string statusWanted;    // the status line as it is now
std::string statusSent;      // ...and as the manager last took it

std::string portName() { return "com" + std::to_string(zarnf.comPort); }

std::string keyerText()
{
    if (zarnf.netCfg & NETCFG_NO_LOCAL_PORT)
        return "none (its port is disabled)";
    switch (keyer_state()) {
    case KEYER_OPENING: return "opening " + portName();
    case KEYER_OPEN:
        return "Zarn" + std::to_string(g_isZarn2 ? 2 : 1) + " V" + std::to_string(g_zarnVersion.load()) + " online on " +
               portName();
    case KEYER_LOST: return "lost from " + portName();
    case KEYER_WAITING: return "not attached, waiting for " + portName();
    case KEYER_CLOSED: break;
    }
    return "closed";
}

std::string linkText()
{
    const int mode = zarnf.netCfg & NETCFG_MODE_MASK;
    if (!mode)
        return "off (no network)";
    const std::string port = "port " + std::to_string(zarnf.IPport & 0xFFFF);
    const bool server = mode == NETCFG_SERVER;
    const std::string peer = std::string(zarnf.IPaddress, strnlen(zarnf.IPaddress, sizeof zarnf.IPaddress)) + " " + port;
    if (g_Connected)
        return server ? "connected to a client" : "connected to " + peer;
    if (!peer_isUp())
        return "down";
    return server ? "listening on " + port : "not linked, trying " + peer;
}

// Why a station whose Open ended so cannot serve; empty when it serves. An
// unattended Open fails only in its link: a keyer that is not there is
// waited for (keyerheal.h).
std::string whyNotServing(bool open)
{
    if (!open)
        return "the link could not be started";
    const bool noKeyerPort = zarnf.netCfg & NETCFG_NO_LOCAL_PORT;
    const bool noNetwork = !(zarnf.netCfg & NETCFG_MODE_MASK);
    return noKeyerPort && noNetwork ? "nothing to serve: the keyer's port is disabled and the network is off" : "";
}

// Sends extra, READY=1 when it is due and the status line when it changed,
// as one message; what the manager did not take goes with the next one.
void deliver(const std::string &extra)
{
    const bool readyDue = stage == STAGE_READY && !readySent;
    std::string message = extra;
    if (readyDue)
        message += "READY=1\n";
    if (statusWanted != statusSent)
        message += "STATUS=" + statusWanted + "\n";
    if (message.empty() || !svcnotify_send(message))
        return;
    readySent = readySent || readyDue;
    statusSent = statusWanted;
}

// The status line follows the keyer and the link until the station stops
// or has said why it cannot serve.
void report(const std::string &extra)
{
    if (stage == STAGE_STARTING || stage == STAGE_READY)
        statusWanted = "Keyer: " + keyerText() + "; link: " + linkText();
    deliver(extra);
}

void cannotServe(const std::string &why)
{
    stage = STAGE_FAILED;
    statusWanted = "Cannot serve: " + why;
    journal_event("Cannot serve: " + why + ". The station ends with a failure, for its service manager to start it again.");
    deliver("");
    giveUp();
}

void openEnded(bool open)
{
    if (stage != STAGE_STARTING)
        return;
    const std::string why = whyNotServing(open);
    if (!why.empty()) {
        cannotServe(why);
        return;
    }
    stage = STAGE_READY;
    report("");
}

} // namespace

void svcreport_start(void (*cannotServeFn)())
{
    giveUp = cannotServeFn;
    stage = STAGE_STARTING;
    readySent = false;
    statusWanted.clear();
    statusSent.clear();
    std::string why;
    if (!svcnotify_open(&why) && !why.empty())
        journal_event("The service manager cannot be told how the station stands: " + why);
    watchdog = svcnotify_watchdogUsec() > 0;
    on = true;
}

void svcreport_changed()
{
    if (on)
        mt_call([] { report(""); });
}

void svcreport_opened(bool open)
{
    if (on)
        mt_call([open] { openEnded(open); });
}

void svcreport_tick()
{
    if (on)
        report(watchdog ? "WATCHDOG=1\n" : "");
}

void svcreport_stopping()
{
    if (!on)
        return;
    if (stage != STAGE_FAILED)
        stage = STAGE_STOPPING;
    svcnotify_send("STOPPING=1\n");
}

void svcreport_end()
{
    on = false;
    svcnotify_close();
}
