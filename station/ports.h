// SPDX-License-Identifier: GPL-3.0-or-later
// The station's ports: the one set of interfaces through which the core
// meets what is not its own: the keyer, the peer, the view and the clock.
// They are installed, not linked: the program installs the real ones when
// the station starts (station_start), a test installs recording fakes, and
// the core calls nothing of the keyer module, the link's sockets or the
// window but through them.
//
//   keyer  the keyer module's requests (keyer/zarnmgr.h); its events come up
//          through the handler the station installs with setEventHandler
//   peer   one function sends a packet value (link/packet.h)
//   view   the show_* calls by meaning (display.h: StationView)
//   clock  the time now, and a wake-up asked of the front end's event loop
//          (clock.h runs the station's timers on it)
//
// Until ports_install, and for any port a set leaves null, the core uses
// the real keyer and link and no view, and a clock that asks for no
// wake-up.
//
// Thread context: ports_install from the main thread, before anything of the
// station runs (at its start, or at the start of a test); ports() from any
// thread.
#pragma once

#include "display.h"
#include "keyer/zarnmgr.h"
#include "link/packet.h"

#include <cstdint>
#include <string>

// The keyer's requests, as the keyer module offers them (zarnmgr.h gives each
// one's contract).
struct KeyerPort {
    // The serial line and the handshake.
    int (*openLine)(int comPort);       // zarn_openComm
    std::string (*openError)();         // zarn_openError
    std::string (*linePath)();          // zarn_linePath
    std::string (*portPath)(int comPort); // zarn_portPath
    std::string (*portLink)(int comPort); // zarn_portLink
    int (*attach)(uint8_t *pRevision);  // zarn_open
    int (*close)();                     // zarn_close
    void (*closeLine)();                // zarn_closeComm
    void (*setEventHandler)(ZarnEventHandler handler);
    int (*status)();                    // zarn_getstatus
    // Requests.
    int (*load)(const ZarnSettings *s); // zarn_send_defaults
    int (*zarn1Mode)();
    int (*zarn2Mode)();
    int (*paddleReports)();             // zarn_paddlestat_on
    int (*sidetone)(uint8_t value);     // zarn_st_freq
    int (*wpm)(uint8_t value);
    int (*key)(uint8_t state);
    int (*pause)(uint8_t state);
    int (*directKey)(uint8_t value);
    int (*directKeyAt)(uint8_t value, int64_t atUs); // zarn_directkeyAt: the clock port's time
    int (*backspace)();
    int (*release)();
    bool (*waitSent)(int timeoutMs);
    // Queued text.
    int (*queueUnit)(const ZarnUnit &u);
    int (*xoff)();
    // Whether it still answers.
    int64_t (*silentWhileBusyUs)();     // zarn_silentWhileBusyUs
    int (*askPot)();                    // zarn_getspeedpot: the keyer answers with its pot
    uint8_t (*wpmAsked)();              // zarn_wpmAsked
};

struct PeerPort {
    void (*send)(const LinkPacket &packet); // sendPacket
};

struct ClockPort {
    // Microseconds on a monotonic clock.
    int64_t (*now)();
    // The station wants to run its timers at time `at` (a time of now()):
    // the front end calls clock_run() then, or as soon after as it can. A
    // later call replaces an earlier one; CLOCK_NEVER asks for none.
    void (*wakeAt)(int64_t at);
};
inline constexpr int64_t CLOCK_NEVER = INT64_MAX;

struct StationPorts {
    const KeyerPort *keyer = nullptr;
    const PeerPort *peer = nullptr;
    const StationView *view = nullptr;
    const ClockPort *clock = nullptr;
};

// Installs a set of ports; nullptr members get the defaults above.
void ports_install(const StationPorts &set);
// The ports in use; every member non-null but the view (nullptr: nothing
// shows).
const StationPorts &ports();

// The real keyer module and link, as ports.
extern const KeyerPort KEYER_MODULE;
extern const PeerPort LINK_SOCKET;
// The monotonic clock, with no wake-up: a front end whose event loop drives
// the station's timers installs its own ClockPort with its wakeAt.
extern const ClockPort STEADY_CLOCK;
