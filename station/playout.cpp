// SPDX-License-Identifier: GPL-3.0-or-later
// The playout of the peer's timed paddle changes.
#include "playout.h"

#include "clock.h"
#include "journal.h"
#include "keyer/zarnmgr.h"
#include "ports.h"
#include "routing.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <deque>

namespace {

constexpr int64_t WINDOW_US = clock_ms(30000);
constexpr size_t WINDOW_MOST = 512;
constexpr int64_t MARGIN_US = clock_ms(3);
constexpr int64_t DELAY_MOST_US = clock_ms(250);
constexpr int64_t FIRST_DELAY_US = clock_ms(80);
constexpr int64_t LOWER_STEP_US = clock_ms(5);
constexpr size_t LOWER_AFTER = 32;
// A status says idle this long after the last change was played, at the
// least: a sign ends three dits after its last element, and a status from
// before the change may still be on its way (a change's two bytes and a
// status byte take 25 ms at 1200 baud).
constexpr int64_t IDLE_AFTER_PLAY_US = clock_ms(30);
constexpr int64_t QUIET_US = clock_ms(2000);
constexpr int64_t REPORT_AFTER_US = clock_ms(250);
constexpr int64_t JOURNAL_EVERY_US = clock_ms(60000);

struct Offset {
    int64_t arrivalUs;
    int64_t offsetUs; // arrival less stamp
};

// All main thread.
std::deque<Offset> window;   // the offsets of the last WINDOW_US, oldest first
bool running = false;        // a run began since the connection: base and delay hold
int64_t baseUs = 0;          // a change plays at its stamp plus this
int64_t delayUs = FIRST_DELAY_US;
int64_t lastStampUs = 0;     // the last change taken: its stamp, when it plays, its state
int64_t lastPlayUs = 0;
uint8_t lastState = 0;
uint32_t late = 0;           // changes played late since the connection
PlayoutFigures reported;     // the figures last reported
long takenSinceJournal = 0;  // changes taken since the journal's last line
StationTimer reportTimer;
StationTimer journalTimer;

std::atomic<int64_t> keyerIdleAt{INT64_MIN}; // when the keyer last said idle; receive thread writes

void remember(int64_t arrivalUs, int64_t offsetUs)
{
    window.push_back({arrivalUs, offsetUs});
    while (window.size() > WINDOW_MOST || window.front().arrivalUs < arrivalUs - WINDOW_US)
        window.pop_front();
}

int64_t smallestOffset()
{
    int64_t least = INT64_MAX;
    for (const Offset &o : window)
        least = std::min(least, o.offsetUs);
    return least;
}

// The spread less its one largest offset, which alone asks for nothing.
int64_t spreadButOne()
{
    if (window.size() < 2)
        return 0;
    int64_t first = INT64_MIN, second = INT64_MIN;
    for (const Offset &o : window) {
        if (o.offsetUs > first) {
            second = first;
            first = o.offsetUs;
        } else {
            second = std::max(second, o.offsetUs);
        }
    }
    return second - smallestOffset();
}

int64_t spread()
{
    int64_t most = INT64_MIN;
    for (const Offset &o : window)
        most = std::max(most, o.offsetUs);
    return window.empty() ? 0 : most - smallestOffset();
}

// The change at stampUs begins a run: the first of the connection, or one
// after the keyer went idle once the last change had played, or after a
// quiet while, with the paddles open and nothing left to play.
bool beginsRun(int64_t stampUs, int64_t nowUs)
{
    if (!running)
        return true;
    if (lastState != 0 || nowUs < lastPlayUs)
        return false;
    return keyerIdleAt.load() >= lastPlayUs + IDLE_AFTER_PLAY_US || stampUs - lastStampUs >= QUIET_US;
}

void chooseBase()
{
    const int64_t wanted = std::min(spreadButOne() + MARGIN_US, DELAY_MOST_US);
    if (!running)
        delayUs = FIRST_DELAY_US;
    else if (wanted > delayUs)
        delayUs = wanted;
    else if (window.size() >= LOWER_AFTER)
        delayUs = std::max(wanted, delayUs - LOWER_STEP_US);
    baseUs = smallestOffset() + delayUs;
    running = true;
}

void report()
{
    reported = playout_figures();
    route_do(event_ofPlayout(reported));
}

void journalLine()
{
    if (takenSinceJournal == 0)
        return; // the peer stopped keying: the next change starts the minute again
    takenSinceJournal = 0;
    const PlayoutFigures f = playout_figures();
    char line[128];
    std::snprintf(line, sizeof line, "Playout: delay %.1f ms, jitter %.1f ms, %u late changes",
                  static_cast<double>(f.delayUs) / 1000, static_cast<double>(f.spreadUs) / 1000, f.late);
    journal_event(line);
    clock_arm(&journalTimer, JOURNAL_EVERY_US, journalLine);
}

// Figures that changed go out a while later, together with what changes
// meanwhile; the journal's minute starts with the first change.
void afterTaking()
{
    ++takenSinceJournal;
    if (!journalTimer.armed)
        clock_arm(&journalTimer, JOURNAL_EVERY_US, journalLine);
    if (!reportTimer.armed && linkpacket_playout(playout_figures()) != linkpacket_playout(reported))
        clock_arm(&reportTimer, REPORT_AFTER_US, report);
}

} // namespace

void playout_take(const PaddleChange *changes, int n, int64_t arrivalUs)
{
    for (int i = 0; i < n; ++i) {
        const PaddleChange &c = changes[i];
        remember(arrivalUs, arrivalUs - c.atUs);
        if (beginsRun(c.atUs, arrivalUs))
            chooseBase();
        // A stamp later than the peer's clock can have made it waits no
        // longer than the longest delay: the peer's times are not ours to
        // trust with a transmitter.
        int64_t play = std::min(c.atUs + baseUs, arrivalUs + DELAY_MOST_US);
        if (play < arrivalUs) {
            ++late;
            play = arrivalUs;
        }
        ports().keyer->directKeyAt(c.state, play);
        lastStampUs = c.atUs;
        lastPlayUs = std::max(lastPlayUs, play);
        lastState = c.state;
    }
    afterTaking();
}

PlayoutFigures playout_figures() { return {running ? delayUs : 0, spread(), late}; }

void playout_forget()
{
    window.clear();
    running = false;
    delayUs = FIRST_DELAY_US;
    lastStampUs = lastPlayUs = 0;
    lastState = 0;
    late = 0;
    reported = {};
    takenSinceJournal = 0;
    clock_cancel(&reportTimer);
    clock_cancel(&journalTimer);
    keyerIdleAt = INT64_MIN;
}

void playout_keyerStatus(uint8_t bits)
{
    if (!(bits & ZARN_ST_BUSY))
        keyerIdleAt = ports().clock->now();
}
