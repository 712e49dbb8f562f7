// SPDX-License-Identifier: GPL-3.0-or-later
// Open and Close of the station.
//
// The keyer's attachment (its port opened and settled, the handshake) takes
// most of a second, more for a keyer that restarts as its port opens; it
// runs on a worker thread of its own, so the window goes on meanwhile.
// Everything else of Open runs on the main thread: the stages before the
// attachment, and, once it is done, what follows it (its result logged, the
// settings loaded, the mode chosen, the link started), as a call the worker
// hands to the main thread. While it runs the keyer is OPENING: nothing is
// keyed, typing is refused, and a Close waits for the attachment to end
// (at most the handshake's time) and then closes it.
#include "bringup.h"

#include "actions.h"
#include "appstate.h"
#include "clock.h"
#include "config.h"
#include "dispatcher.h"
#include "display.h"
#include "keyerevents.h"
#include "keyerstate.h"
#include "msgsender.h"
#include "peerport.h"
#include "platform/mainthread.h"
#include "ports.h"
#include "release.h"

#include <atomic>

namespace {

enum : uint8_t { FIRST_ZARN2_REVISION = 20, FIRST_PADDLE_REPORT_REVISION = 22 };

// After an Open, the keyer's first pass has switched Tune and Pause off;
// they read off this much later.
constexpr int64_t OPEN_SETTLE_US = clock_ms(100);
StationTimer settleTimer; // Tune and Pause read off after an Open; main thread

MtWorker attacher;                 // the attachment's thread; main thread
std::atomic<bool> cancelled{false}; // a Close came while the attachment ran

// What the attachment brought: the line's result, the handshake's, the
// revision.
struct Attachment {
    int line = 0;
    int handshake = 0;
    uint8_t revision = 0;
};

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

// The worker's part: the port and the handshake, nothing shown.
Attachment attach()
{
    const KeyerPort &k = *ports().keyer;
    Attachment a;
    a.line = k.openLine(zarnf.comPort);
    if (a.line == 0)
        a.handshake = k.attach(&a.revision);
    return a;
}

// Logs why the attachment failed and releases the port; true when it did
// not fail.
bool attachmentTaken(const Attachment &a)
{
    const KeyerPort &k = *ports().keyer;
    if (a.line != 0) {
        show_logLine(openCommText(a.line));
        show_logLine("\r\nCheck com port settings.");
        // The device and the system's reason, which the texts above leave
        // out: on Linux most often a missing dialout group membership.
        if (!k.openError().empty())
            show_logLine("\r\n" + k.openError());
        k.closeLine();
        return false;
    }
    show_logLine("\r\nAttach local Zarn: ");
    if (a.handshake != 0) {
        show_logLine(attachText(a.handshake));
        show_logLine("\r\nThe keyer's port: " + k.linePath());
        k.closeLine();
        return false;
    }
    g_zarnVersion = a.revision;
    return true;
}

// Loads the configured settings and puts the keyer into the mode its
// revision calls for.
void loadKeyer()
{
    const KeyerPort &k = *ports().keyer;
    const uint8_t revision = g_zarnVersion;
    show_logLine("\r\nLoad local Zarn settings");
    update_defaults();
    if (revision < FIRST_ZARN2_REVISION) {
        k.zarn1Mode();
        g_isZarn2 = 0;
    } else {
        k.zarn2Mode();
        g_isZarn2 = 1;
        if (revision >= FIRST_PADDLE_REPORT_REVISION)
            k.paddleReports();
    }
    k.sidetone(zarnf.zarnState.stconst);
    keyer_setState(KEYER_OPEN);
}

// The network stage, and the end of every Open: Open/Close says how it went
// (it reads "Open" again after a failure, so that its end shows).
void openLink()
{
    if ((zarnf.netCfg & NETCFG_MODE_MASK) && !peerport_start()) {
        show_openButton(false);
        return;
    }
    show_openButton(true);
    clock_arm(&settleTimer, OPEN_SETTLE_US, act_tuneAndPauseReadOff);
}

// The attachment is done (main thread): a Close that came meanwhile gets a
// closed port; else Open goes on.
void attachmentDone(const Attachment &a)
{
    show_logLine("\r\nopenComm: ");
    if (cancelled || !attachmentTaken(a)) {
        if (cancelled)
            ports().keyer->closeLine();
        keyer_setState(KEYER_CLOSED);
        show_openButton(false);
        return;
    }
    loadKeyer();
    openLink();
}

void startAttachment()
{
    cancelled = false;
    keyer_setState(KEYER_OPENING);
    keyerEvents_attached();
    mt_join(attacher, -1); // the last one ended with its call
    mt_start(attacher, [] {
        const Attachment a = attach();
        mt_call([a] { attachmentDone(a); });
    });
}

// The keyer lets go of the transmitter and leaves in Zarn1 mode; Tune and
// Pause then read off, as the keyer is.
void closeKeyer()
{
    const KeyerPort &k = *ports().keyer;
    releaseKeyer();
    k.zarn1Mode();
    k.close();
    keyer_setState(KEYER_CLOSED);
    act_releaseTuneAndPause();
}

} // namespace

void station_open()
{
    if (station_isOpen())
        return;
    show_logLine("\r\n--------------Begin Connect Log------------");
    ports().keyer->setEventHandler(keyerEvent);
    if (!(zarnf.netCfg & NETCFG_NO_LOCAL_PORT))
        startAttachment();
    else
        openLink();
}

// A message run ends first: it must not go on by itself after the next Open.
void station_close()
{
    stopMessageRun();
    clock_cancel(&settleTimer);
    if (keyer_state() == KEYER_OPENING) {
        cancelled = true;
        mt_join(attacher, -1); // serves its call, which closes the port
    }
    if (keyer_isHeld()) {
        saveState();
        closeKeyer();
    }
    peerport_close();
    show_openButton(false);
}

void station_endOpening()
{
    cancelled = true;
    mt_join(attacher, -1);
}

bool station_isOpen() { return keyer_isHeld() || peer_isUp(); }
