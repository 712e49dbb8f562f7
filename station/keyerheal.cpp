// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer comes back by itself.
#include "keyerheal.h"

#include "actions.h"
#include "appstate.h"
#include "attachment.h"
#include "backlog.h"
#include "clock.h"
#include "config.h"
#include "display.h"
#include "keyerstate.h"
#include "msgsender.h"
#include "platform/mainthread.h"
#include "platform/pathwatch.h"
#include "ports.h"
#include "release.h"
#include "routing.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace {

// An open keyer that has sent nothing this long while text waits is asked
// whether it is still there.
constexpr int64_t SILENCE_BEFORE_PROBE_US = clock_ms(4000);
// The pauses between tries at a port that is there and does not answer.
constexpr int FIRST_PAUSE_MS = 1000;
constexpr int LONGEST_PAUSE_MS = 30000;

MtWorker healer;                // the wait and the tries; main thread
int stopFd = -1;                // eventfd, readable once the wait must end; main thread
std::atomic<bool> stopping{false}; // the wait must end: a keyer it found is let go
StationTimer letGoTimer;        // the loss's work, on the main thread
std::string lostWhy;            // why the keyer was lost; main thread
bool probed = false;            // the silent keyer was asked on the last tick; main thread

// A connect log line from the healer's thread.
void logLine(const std::string &line)
{
    mt_call([line] { show_logLine(line); });
}

// The main thread's part once the keyer answered: it is loaded as at Open,
// with the speed that was in force, and the peer hears of it.
void keyerBack(const Attachment &a)
{
    const KeyerPort &k = *ports().keyer;
    if (stopping) {
        k.closeLine();
        return;
    }
    const uint8_t speed = k.wpmAsked();
    g_zarnVersion = a.revision;
    show_logLine("\r\nKeyer back: " + k.linePath() + ", revision " + std::to_string(a.revision));
    attachment_load();
    route_do(event(RT_KEYER_BACK));
    k.wpm(speed);
}

// Where the keyer of port N may come: at the port's link in the
// configuration folder, which wins whenever it is there; and, while there
// is none, at the serial port of that number, unless the keyer was last
// opened through the link (a link that comes and goes is that keyer's).
std::vector<std::string> placesOf(int comPort, bool byLink)
{
    const KeyerPort &k = *ports().keyer;
    const std::string link = k.portLink(comPort);
    const std::string path = k.portPath(comPort);
    if (byLink || path == link)
        return {link};
    return {link, path};
}

// Sleeps until port N's link comes, the pause passes (false) or the wait
// must end (true). A port named by its link has nothing to come.
bool pauseUntilRetry(int comPort, int ms)
{
    const std::string link = ports().keyer->portLink(comPort);
    if (ports().keyer->portPath(comPort) == link)
        return pathwatch_pause(stopFd, ms);
    return pathwatch_wait({link}, stopFd, ms) == PATH_STOPPED;
}

// The healer's thread: waits for the port, tries it, and pauses between
// tries, until the keyer answers or the wait must end.
void waitAndTry(int comPort, bool byLink)
{
    pthread_setname_np(pthread_self(), "keyer-wait");
    const KeyerPort &k = *ports().keyer;
    for (int pauseMs = FIRST_PAUSE_MS;; pauseMs = std::min(pauseMs * 2, LONGEST_PAUSE_MS)) {
        const std::vector<std::string> places = placesOf(comPort, byLink);
        const PathWait w = pathwatch_wait(places, stopFd, -1);
        if (w == PATH_FAILED)
            logLine("\r\nCannot watch " + places.front() + " for the keyer: " + std::strerror(errno));
        if (w != PATH_THERE)
            return;
        const Attachment a = attachment_run();
        if (a.ok()) {
            mt_call([a] { keyerBack(a); });
            return;
        }
        const std::string why = a.line != 0 ? k.openError() : "the keyer does not answer at " + k.linePath();
        k.closeLine();
        logLine("\r\n" + why + "; trying again in " + std::to_string(pauseMs / 1000) + " s");
        if (pauseUntilRetry(comPort, pauseMs))
            return;
    }
}

// The wait begins for the keyer last opened (or tried) at linePath.
void startWaiting(const std::string &linePath)
{
    mt_join(healer, -1); // the last one ended with its call
    keyer_setState(KEYER_WAITING);
    const int comPort = zarnf.comPort;
    const bool byLink = linePath == ports().keyer->portLink(comPort);
    show_logLine("\r\nWaiting for the keyer at " + placesOf(comPort, byLink).front());
    stopping = false;
    if (stopFd < 0)
        stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    mt_start(healer, [comPort, byLink] { waitAndTry(comPort, byLink); });
}

// The loss's work (main thread): nothing that waited for the keyer is kept,
// the line closes, and the wait begins. A Close that came first has ended
// it all already.
void letGo()
{
    if (keyer_state() != KEYER_LOST)
        return;
    const std::string linePath = ports().keyer->linePath();
    show_logLine("\r\nLocal Zarn lost: " + linePath + ": " + lostWhy);
    stopMessageRun();
    backlog_drop();
    // A keyer that only stopped talking may still listen: it is asked to
    // let go before its line closes.
    releaseKeyer();
    ports().keyer->close();
    act_releaseTuneAndPause();
    startWaiting(linePath);
}

// The keyer is lost: the peer hears at once (on the caller's thread, as
// every keyer event), the rest follows on the main thread.
void lose(const std::string &why)
{
    keyer_setState(KEYER_LOST);
    act_keyerGone();
    mt_call([why] {
        lostWhy = why;
        clock_arm(&letGoTimer, 0, letGo);
    });
}

} // namespace

void keyerheal_lost(const std::string &why) { lose(why); }

void keyerheal_waitForPort() { startWaiting(ports().keyer->linePath()); }

void keyerheal_tick()
{
    const KeyerPort &k = *ports().keyer;
    if (!keyer_isOpen() || k.silentWhileBusyUs() < SILENCE_BEFORE_PROBE_US) {
        probed = false;
        return;
    }
    if (!probed) {
        probed = true;
        k.askPot();
        return;
    }
    probed = false; // nothing came since before the question
    lose("the keyer stopped answering");
}

void keyerheal_stop()
{
    clock_cancel(&letGoTimer);
    stopping = true;
    if (stopFd >= 0) {
        const uint64_t one = 1;
        (void)!write(stopFd, &one, sizeof one);
    }
    mt_join(healer, -1); // serves its call, which lets go of a keyer it found
    if (stopFd >= 0)
        close(stopFd);
    stopFd = -1;
    if (keyer_isGone())
        keyer_setState(KEYER_CLOSED);
}
