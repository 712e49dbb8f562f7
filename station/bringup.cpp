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
#include "attachment.h"
#include "clock.h"
#include "config.h"
#include "dispatcher.h"
#include "display.h"
#include "keyerevents.h"
#include "keyerheal.h"
#include "keyerstate.h"
#include "msgsender.h"
#include "peerport.h"
#include "platform/mainthread.h"
#include "ports.h"
#include "release.h"

#include <atomic>

namespace {

// After an Open, the keyer's first pass has switched Tune and Pause off;
// they read off this much later.
constexpr int64_t OPEN_SETTLE_US = clock_ms(100);
StationTimer settleTimer; // Tune and Pause read off after an Open; main thread

MtWorker attacher;                 // the attachment's thread; main thread
std::atomic<bool> cancelled{false}; // a Close came while the attachment ran
bool unattended = false;           // a keyer absent at Open is waited for; main thread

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
    if (cancelled) {
        ports().keyer->closeLine();
        keyer_setState(KEYER_CLOSED);
        show_openButton(false);
        return;
    }
    if (!attachment_taken(a)) {
        // Unattended, the station serves without its keyer and takes it
        // when it comes.
        if (unattended) {
            keyerheal_waitForPort();
            openLink();
            return;
        }
        keyer_setState(KEYER_CLOSED);
        show_openButton(false);
        return;
    }
    attachment_load();
    openLink();
}

void startAttachment()
{
    cancelled = false;
    keyer_setState(KEYER_OPENING);
    keyerEvents_attached();
    mt_join(attacher, -1); // the last one ended with its call
    mt_start(attacher, [] {
        const Attachment a = attachment_run();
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
    keyerheal_stop();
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
    keyerheal_stop();
}

void station_serveUnattended() { unattended = true; }

bool station_isOpen() { return keyer_isHeld() || peer_isUp(); }
