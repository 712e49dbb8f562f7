// SPDX-License-Identifier: GPL-3.0-or-later
// Soak of a linked pair: a control point and a remote side, two
// vantrel-headless processes on 127.0.0.1, each with zarnsim as its keyer,
// run for a long time (600 s; a few seconds with --short) while an operator
// acts at random at the control point: typing bursts, stored messages,
// speed changes (the arrows and the speed box), pauses held for a while,
// Clears, and now and then a drop of the link.
//
// The drop. The control point reaches the remote side through a TCP relay in
// this process (support/linkrelay.h), which at random moments closes both of its
// sockets, with an orderly close or a reset. Each station then sees a real
// connection loss on its own socket, as when a router or a host between them
// gives up: the remote side throws away the text it has not yet put on its
// keyer's line, clears the keyer's buffer and listens again, and the control
// point shows "Connection Closed". That exercises the
// recovery of both stations; a Close at the control point would exercise only
// an orderly end of the link. The control point connects again by itself,
// at its next heartbeat tick after the drop (the remote side takes one
// client at a time, and has seen the link go by then).
//
// The keyers are zarnsim: the remote keyer keys the text at the set speed,
// echoes it, holds it while paused and stops the flow when its buffer fills,
// so pauses and busy stretches hold text in the remote side and make the
// control point refuse typing, as with a real keyer.
//
// The stored messages are plain text (upper-cased by the message sender), up
// to the full 255 characters, and typing comes in bursts of up to a paste's
// length, each character as fast as the control point takes it. Plain: a run
// stopped inside a bracketed token, as typing and the Close after a drop stop
// runs, leaves the token parser in the middle of it for the next run, which
// then puts arbitrary command bytes among the keyer's text; the keyer acting
// on them (a software paddle breaking in drops its buffer) is not what the
// soak is after. The control point sends as fast as the remote side's flow
// stop allows, and the remote side holds what its keyer cannot take yet in
// its backlog, so nothing is lost but what waits there when a drop or a
// Clear comes.
//
// At the end the operator releases a pause, sets the top speed and waits
// until the remote keyer has everything sent so far; then presses Clear
// (which stops a running message), sends the last message, and waits for it.
// Then the checks, each a failure with its reason (exit status 1):
//   - the text (soakcheck.h): everything the control point sent over the
//     link, cut into segments at drops and Clears, against the text on the
//     remote keyer's line: per segment a prefix, and the two stretches
//     waited for at the end whole;
//   - zarnsim reported nothing (a byte dropped for a full buffer: a station
//     sent text long after its keyer stopped the flow);
//   - each station ended with status 0;
//   - each station holds as many descriptors and threads at the end (linked
//     again after the last drop, settled) as at the start (linked the first
//     time, settled);
//   - its resident memory grew by at most RSS_MARGIN_KB (not judged in the
//     sanitizer builds, whose own bookkeeping grows with every block freed).
// The figures: run time, the operator's actions, characters typed, sent over
// the link and received, drops, and per station its memory, descriptors and
// threads at start and end and its wake-ups per second over the run.
//
// Random choices come from a seeded generator: the seed is printed, and
// --seed N repeats a run.
#include "benchrun.h"
#include "benchsim.h"
#include "benchstation.h"
#include "support/linkrelay.h"
#include "soakcheck.h"
#include "platform/dialog_headless.h"
#include "resources/ids.h"
#include "support/counters.h"
#include "support/eventually.h"
#include "support/loopback.h"
#include "support/sanitized.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Range = std::pair<int, int>; // milliseconds, or a count: lowest and highest

constexpr int FULL_SECONDS = 600;
constexpr int SHORT_SECONDS = 6;
constexpr Range ACTION_GAP = {100, 600};      // between two actions of the operator
constexpr Range DROP_GAP = {5000, 20000};     // between two drops
constexpr Range SHORT_DROP_GAP = {1500, 3000}; // so that a short run has a few
constexpr Range PAUSE_LENGTH = {300, 3000};
constexpr Range BURST_LENGTH = {1, 120}; // characters typed at once, up to a paste
// A station's answer to a press, or a heartbeat, on a loaded machine under a
// sanitizer.
constexpr int ANSWER_MS = 15000;
// The control point's own new connection after a drop: its first try, a
// heartbeat tick (2 s) after the drop, and the answer to it.
constexpr int RECONNECT_MS = 2000 + ANSWER_MS;
// The remote keyer taking the text still queued at the end: its own buffer
// and what the remote side holds up to its flow stop, several hundred
// characters, at the top speed.
constexpr int ARRIVAL_MS = 300000;
// A message run's thread ending after its last character; generous, since
// on a loaded machine its last window call can wait seconds for the main
// thread.
constexpr int RUN_END_MS = 20000;
// Speeds the operator chooses from (the arrows' range); the top speed drains
// the keyer at the end.
constexpr uint8_t MIN_WPM = 20, WPM_RANGE = 60, START_WPM = 40;
// Growth of a station's resident memory that still counts as none: the send
// box and the echo line fill up to their bounds (20 KB and 2.5 KB), and the
// message sender's threads, which come and go, leave malloc an arena and a
// cached stack with their touched pages (tens of kB). Runs of a few minutes
// grow by less than 30 kB.
constexpr long RSS_MARGIN_KB = 512;

// The keyers' text buffer: flow stop above 64 bytes as usual, and room
// behind it for what a keyer finds waiting on its terminal when it runs
// again after the machine held it back. A pseudo-terminal has no baud rate:
// the station's bytes pile up there meanwhile (a real keyer takes each one as
// the line brings it), and on a loaded machine a few hundred milliseconds of
// them overflowed a 128-byte buffer before the keyer could report its flow
// stop. A station that ignores the flow stop still overflows this one.
const std::vector<std::string> KEYER_ARGS = {"--buffer", "1024"};

// zarnsim's options for a keyer of the model (--keyer): the model's, then
// KEYER_ARGS.
std::vector<std::string> keyerArgs(const std::string &model)
{
    std::vector<std::string> args = {"--model", model};
    args.insert(args.end(), KEYER_ARGS.begin(), KEYER_ARGS.end());
    return args;
}

const std::string TYPED_CHARACTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 /?.,=";

struct Message {
    int button;
    const char *text;
};
// The messages the operator sends at random (M1 to M5), and the last one
// (M6), each of at most MESSAGE_MOST characters, the most a message holds.
constexpr size_t MESSAGE_MOST = 255;
constexpr Message MESSAGES[] = {
    {IDC_M1, "cq cq cq de Vantrel Vantrel Vantrel cq cq cq de Vantrel Vantrel Vantrel cq cq cq de Vantrel Vant"
             "rel Vantrel cq cq cq de Vantrel Vantrel Vantrel cq cq cq de Vantrel Vantrel Vantrel cq cq cq de "
             "Vantrel Vantrel Vantrel cq cq cq de Vantrel Vantrel Vantrel pse"},
    {IDC_M2, "ur rst 599 599 5nn op ada ada qth lisboa lisboa hw cpy? ur rst 599 599 5nn op ada ada qth "
             "lisboa lisboa hw cpy? ur rst 599 599 5nn op ada ada qth lisboa lisboa hw cpy? bk"},
    {IDC_M3, "rig 100w ant dipole 12m up wx sunny temp 21c rig 100w ant dipole 12m up wx sunny temp 21c"},
    {IDC_M4, "73 es gud dx"},
    {IDC_M5, "QRL? qrl?"},
};
constexpr Message LAST_MESSAGE = {IDC_M6, "end of soak sk"};

constexpr bool messagesFit()
{
    for (const Message &m : MESSAGES)
        if (std::char_traits<char>::length(m.text) > MESSAGE_MOST)
            return false;
    return std::char_traits<char>::length(LAST_MESSAGE.text) <= MESSAGE_MOST;
}
static_assert(messagesFit());

// An output line of the main window (dialog 1001).
std::string textLine(int id, const std::string &text) { return "text 1001 " + std::to_string(id) + " " + text; }
std::string click(int id) { return "click " + std::to_string(id); }

const std::string LINK_LOST = textLine(IDC_NET_STATUS, "Connection Closed");
const std::string CLIENT_LINKED = textLine(IDC_NET_STATUS, "Connected to server.");
const std::string SERVER_LINKED = textLine(IDC_NET_STATUS, "Connected to Client.");
const std::string CONNECT_FAILED = textLine(IDC_NET_STATUS, "Failed to connect");

// What a station process holds.
struct Use {
    long rssKb = 0;
    int fds = 0;
    int threads = 0;
    long wakeups = 0;
};

Use useOf(const BenchStation &s)
{
    const int pid = s.child.pid;
    return {processRssKb(pid), processFds(pid), processThreads(pid), processWakeups(pid)};
}

Bytes upperCase(const std::string &text)
{
    Bytes out;
    for (char c : text)
        out.push_back(static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    return out;
}

// The operator's actions.
struct Tally {
    int bursts = 0, typed = 0, messages = 0, speeds = 0, pauses = 0, clears = 0;
};

class Soak {
public:
    Soak(int runSeconds, bool shortRun, uint64_t seed, std::string keyerModel)
        : seconds(runSeconds), dropGap(shortRun ? SHORT_DROP_GAP : DROP_GAP), rng(seed), keyer(std::move(keyerModel))
    {
    }
    int run();

private:
    bool startPair(std::string *why);
    bool startRemote(int port, std::string *why);
    bool startControl(std::string *why);

    enum class Read { LINE, NONE, FAILED };
    Read nextLine(int timeoutMs, std::string *line, std::string *why);
    Read readUntil(const Clock::time_point &until, const std::function<bool(const std::string &)> &stop,
                   std::string *why);
    bool pumpUntil(Clock::time_point until, std::string *why);
    bool waitSettled(std::string *why);
    bool recover(std::string *why);
    bool operate(std::string *why);

    void act();
    void type();
    void sendMessage();
    void changeSpeed();
    void setSpeed(int wpm);
    void pause();
    void release();
    void clear();
    void drop();

    bool finishText(std::vector<SoakMark> *marks, std::string *why);
    bool waitReceived(const std::function<bool(const std::vector<Bytes> &)> &done);
    bool waitArrived(const SoakMark &mark);
    SoakMark markOfAll();
    bool judge(const std::vector<SoakMark> &marks, const Use useEnd[2], const int ends[2]);
    void judgeText(const std::vector<SoakMark> &marks, SoakTally *tally);
    void printFigures(const SoakTally &text, const Use useEnd[2], double runSeconds);
    void judgeKeyers();
    void judgeUse(const char *name, const Use &start, const Use &end);

    int between(Range r) { return std::uniform_int_distribution<int>(r.first, r.second)(rng); }
    Clock::time_point after(Range ms) { return Clock::now() + std::chrono::milliseconds(between(ms)); }

    const int seconds;
    const Range dropGap;
    std::mt19937_64 rng;
    const std::string keyer; // zarnsim's model at both ends
    // Declared before the stations: they end first.
    BenchSim remoteKeyer, controlKeyer;
    LinkRelay relay;
    BenchStation remote, control;

    Tally tally;
    bool paused = false;
    Clock::time_point goAt;  // when a held pause is released
    Use useStart[2];         // control point, remote side
    Clock::time_point started;
    Clock::time_point stopped;
    // What the relay carried and the remote keyer's line at the end, before
    // the stations end (which adds to both).
    std::vector<LinkRelay::Connection> carried;
    Bytes remoteLine;
    std::vector<std::string> faults;
};

// ---- setting up ----

bool Soak::startRemote(int port, std::string *why)
{
    if (!remoteKeyer.start(remote.dir.path, keyerArgs(keyer), why) ||
        !remote.startOn(remoteKeyer.device(), [&](StationConfig &c) {
            bench_linkTo(c, NETCFG_SERVER | NETCFG_IP_OVERRIDE | ROLE_REMOTESIDE, port);
        }, why))
        return false;
    remote.send(click(IDC_OPEN));
    *why = "the remote side does not listen";
    return remote.expect(BENCH_LISTENING, ANSWER_MS);
}

bool Soak::startControl(std::string *why)
{
    auto configure = [&](StationConfig &c) {
        bench_linkTo(c, NETCFG_CLIENT | ROLE_CONTROLPOINT, relay.port());
        c.zarnState.minwpm = MIN_WPM;
        c.zarnState.wpmrange = WPM_RANGE;
        c.zarnState.speed = START_WPM;
        char *const buffers[] = {c.msg1Buf, c.msg2Buf, c.msg3Buf, c.msg4Buf, c.msg5Buf};
        for (size_t i = 0; i < std::size(MESSAGES); ++i)
            std::strcpy(buffers[i], MESSAGES[i].text);
        std::strcpy(c.msg6Buf, LAST_MESSAGE.text);
    };
    if (!controlKeyer.start(control.dir.path, keyerArgs(keyer), why) ||
        !control.startOn(controlKeyer.device(), configure, why))
        return false;
    control.send(click(IDC_OPEN));
    *why = "the link did not come up";
    return control.expect(CLIENT_LINKED, ANSWER_MS) && remote.expect(SERVER_LINKED, ANSWER_MS);
}

bool Soak::startPair(std::string *why)
{
    const int port = freeLoopbackPort();
    return startRemote(port, why) && relay.start(port, why) && startControl(why) && waitSettled(why);
}

// ---- the control point's output ----

// The control point's next output line within timeoutMs; a drop it reports
// is recovered from on the way.
Soak::Read Soak::nextLine(int timeoutMs, std::string *line, std::string *why)
{
    if (!child_readLine(&control.child, line, timeoutMs)) {
        if (control.child.out >= 0)
            return Read::NONE;
        *why = "the control point's output ended";
        return Read::FAILED;
    }
    if (*line == CONNECT_FAILED) {
        *why = "the control point could not connect again";
        return Read::FAILED;
    }
    return *line == LINK_LOST && !recover(why) ? Read::FAILED : Read::LINE;
}

// Reads the control point's lines until stop(line) holds (LINE) or the time
// `until` has come (NONE); stop may move `until`.
Soak::Read Soak::readUntil(const Clock::time_point &until, const std::function<bool(const std::string &)> &stop,
                           std::string *why)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0)
            return Read::NONE;
        std::string line;
        const Read r = nextLine(static_cast<int>(left), &line, why);
        if (r == Read::FAILED || (r == Read::LINE && stop(line)))
            return r;
    }
}

// Reads the control point's lines until `until`.
bool Soak::pumpUntil(Clock::time_point until, std::string *why)
{
    return readUntil(until, [](const std::string &) { return false; }, why) != Read::FAILED;
}

// Reads the control point's lines until a heartbeat's round trip comes back:
// the link is up and its start (settings, version, speed) has played out.
bool Soak::waitSettled(std::string *why)
{
    auto until = Clock::now() + std::chrono::milliseconds(ANSWER_MS);
    const Read r = readUntil(until, [&](const std::string &line) {
        if (line == LINK_LOST) // recovered: a fresh wait for the new link's heartbeat
            until = Clock::now() + std::chrono::milliseconds(ANSWER_MS);
        return line.rfind("rtt ", 0) == 0;
    }, why);
    if (r == Read::NONE)
        *why = "no heartbeat came back over the link";
    return r == Read::LINE;
}

// The control point lost its link: Close, and once the remote side has seen
// it go too, Open. The new connection starts unpaused.
bool Soak::recover(std::string *why)
{
    paused = false; // the link's end let the control point's Pause go
    *why = "the remote side did not see the link go";
    if (!remote.expect(LINK_LOST, ANSWER_MS))
        return false;
    *why = "the control point did not link again by itself";
    return control.expect(CLIENT_LINKED, RECONNECT_MS) && remote.expect(SERVER_LINKED, ANSWER_MS);
}

// ---- the operator ----

void Soak::type()
{
    std::string text;
    for (int n = between(BURST_LENGTH); n > 0; --n)
        text += TYPED_CHARACTERS[static_cast<size_t>(between({0, static_cast<int>(TYPED_CHARACTERS.size()) - 1}))];
    control.send("key " + std::to_string(IDC_SEND) + " " + headless_escape(text));
    ++tally.bursts;
    tally.typed += static_cast<int>(text.size());
}

void Soak::sendMessage()
{
    control.send(click(MESSAGES[between({0, static_cast<int>(std::size(MESSAGES)) - 1})].button));
    ++tally.messages;
}

void Soak::setSpeed(int wpm)
{
    control.send("set " + std::to_string(IDC_WPM) + " " + std::to_string(wpm));
    control.send("key " + std::to_string(IDC_WPM) + " \\r");
}

// One step of the arrows, or a speed typed into the speed box.
void Soak::changeSpeed()
{
    if (between({0, 1}) == 0)
        control.send("scroll " + std::to_string(IDC_WPM_ARROWS) + (between({0, 1}) ? " up" : " down"));
    else
        setSpeed(between({MIN_WPM, MIN_WPM + WPM_RANGE}));
    ++tally.speeds;
}

void Soak::pause()
{
    control.send(click(IDC_PAUSE));
    paused = true;
    goAt = after(PAUSE_LENGTH);
    ++tally.pauses;
}

void Soak::release()
{
    control.send(click(IDC_PAUSE));
    paused = false;
}

// Clear also lets go of a pause.
void Soak::clear()
{
    control.send(click(IDC_CLEAR));
    paused = false;
    ++tally.clears;
}

void Soak::drop() { relay.cut(between({0, 1}) ? LinkRelay::CUT_RESET : LinkRelay::CUT_CLOSE); }

// One action, by its share in percent: typing 60, a message 10, a speed 18,
// a pause 9 (typing while paused), a Clear 3.
void Soak::act()
{
    const int roll = between({0, 99});
    if (roll < 60)
        type();
    else if (roll < 70)
        sendMessage();
    else if (roll < 88)
        changeSpeed();
    else if (roll < 97)
        paused ? type() : pause();
    else
        clear();
}

// Acts until the run's time is up.
bool Soak::operate(std::string *why)
{
    const auto end = started + std::chrono::seconds(seconds);
    auto nextAction = after(ACTION_GAP), nextDrop = after(dropGap);
    for (;;) {
        auto next = std::min({end, nextAction, nextDrop});
        if (paused)
            next = std::min(next, goAt);
        if (!pumpUntil(next, why))
            return false;
        const auto now = Clock::now();
        if (now >= end)
            return true;
        if (paused && now >= goAt)
            release();
        if (now >= nextDrop) {
            drop();
            nextDrop = after(dropGap);
        }
        if (now >= nextAction) {
            act();
            nextAction = after(ACTION_GAP);
        }
    }
}

// ---- the end ----

SoakMark Soak::markOfAll()
{
    std::vector<SentSegment> sent;
    std::string problem;
    soak_sentSegments(relay.connections(), &sent, &problem);
    return soak_markOfAll(sent);
}

// Waits until done(the remote keyer's text, in segments) holds; a line that
// cannot be read ends the wait, for the verdict to name.
bool Soak::waitReceived(const std::function<bool(const std::vector<Bytes> &)> &done)
{
    return remoteKeyer.waitReceived(
        [&](const Bytes &line) {
            std::vector<Bytes> received;
            std::string problem;
            return !soak_receivedSegments(line, &received, &problem) || done(received);
        },
        ARRIVAL_MS);
}

bool Soak::waitArrived(const SoakMark &mark)
{
    return waitReceived([&](const std::vector<Bytes> &r) { return soak_arrived(r, mark); });
}

// Lets the text still on its way arrive, then ends with a Clear and the last
// message; the marks name what must have arrived whole (the verdict names
// what did not).
bool Soak::finishText(std::vector<SoakMark> *marks, std::string *why)
{
    if (paused)
        release();
    setSpeed(MIN_WPM + WPM_RANGE);
    if (!waitSettled(why))
        return false;
    // Nobody needs the stations' lines from now on.
    remote.startDraining();
    control.startDraining();
    marks->push_back(markOfAll());
    if (!waitArrived(marks->back()))
        return true;
    control.send(click(IDC_CLEAR));
    control.send(click(LAST_MESSAGE.button));
    const Bytes last = upperCase(LAST_MESSAGE.text);
    if (!waitReceived([&](const std::vector<Bytes> &r) {
            return std::search(r.back().begin(), r.back().end(), last.begin(), last.end()) != r.back().end();
        })) {
        *why = "the last message did not reach the remote keyer";
        return false;
    }
    marks->push_back(markOfAll());
    waitArrived(marks->back());
    // The last message's thread ends after its last character.
    eventually([&] { return processThreads(control.child.pid) <= useStart[0].threads; }, RUN_END_MS);
    return true;
}

// ---- the verdict ----

void Soak::judgeText(const std::vector<SoakMark> &marks, SoakTally *text)
{
    std::vector<SentSegment> sent;
    std::vector<Bytes> received;
    std::string problem;
    if (!soak_sentSegments(carried, &sent, &problem) || !soak_receivedSegments(remoteLine, &received, &problem) ||
        !soak_compare(sent, received, marks, &problem))
        faults.push_back(problem);
    *text = soak_tally(sent, received);
}

// A keyer that restarts as its port opens (the second model) says so, and
// ignores the handshake's first tries while it starts: no fault of the
// station's.
bool restartNote(const std::string &note)
{
    return note.find("restarting, bytes ignored") != std::string::npos ||
           note.find("starting up, ignored") != std::string::npos;
}

void Soak::judgeKeyers()
{
    for (BenchSim *sim : {&controlKeyer, &remoteKeyer})
        for (const std::string &note : sim->notes())
            if (!restartNote(note))
                faults.push_back(std::string(sim == &controlKeyer ? "the control point" : "the remote side") +
                             "'s keyer reported: " + note);
}

void Soak::judgeUse(const char *name, const Use &start, const Use &end)
{
    if (end.fds != start.fds)
        faults.push_back(std::string(name) + ": " + std::to_string(start.fds) + " descriptors at the start, " +
                         std::to_string(end.fds) + " at the end");
    if (end.threads != start.threads)
        faults.push_back(std::string(name) + ": " + std::to_string(start.threads) + " threads at the start, " +
                         std::to_string(end.threads) + " at the end");
    if (!SANITIZED && end.rssKb > start.rssKb + RSS_MARGIN_KB)
        faults.push_back(std::string(name) + ": resident memory grew from " + std::to_string(start.rssKb) + " kB to " +
                         std::to_string(end.rssKb) + " kB, more than " + std::to_string(RSS_MARGIN_KB) + " kB");
}

void Soak::printFigures(const SoakTally &text, const Use useEnd[2], double runSeconds)
{
    auto ended = [&](std::initializer_list<LinkRelay::End> ends) {
        return std::count_if(carried.begin(), carried.end(), [&](const LinkRelay::Connection &c) {
            return std::find(ends.begin(), ends.end(), c.end) != ends.end();
        });
    };
    const long closed = ended({LinkRelay::END_CLOSED}), reset = ended({LinkRelay::END_RESET});
    const long byStations = ended({LinkRelay::END_CLIENT, LinkRelay::END_SERVER, LinkRelay::END_NO_SERVER});
    std::printf("operator: %d typing bursts (%d characters), %d messages, %d speed changes, %d pauses, %d Clears\n",
                tally.bursts, tally.typed, tally.messages, tally.speeds, tally.pauses, tally.clears);
    std::printf("drops: %ld cut by the relay (%ld closed, %ld reset), %ld ended by a station\n", closed + reset, closed,
                reset, byStations);
    std::printf("characters: %zu sent over the link, %zu on the remote keyer's line, %zu lost at the ends of segments "
                "cut by drops and Clears (at most %zu at one end)\n",
                text.sent, text.received, text.lost, text.mostLost);
    std::printf("                         control point    remote side\n");
    std::printf("resident memory, kB      %6ld -> %-6ld  %6ld -> %-6ld%s\n", useStart[0].rssKb, useEnd[0].rssKb,
                useStart[1].rssKb, useEnd[1].rssKb, SANITIZED ? "  (sanitizer build: not judged)" : "");
    std::printf("descriptors              %6d -> %-6d  %6d -> %-6d\n", useStart[0].fds, useEnd[0].fds,
                useStart[1].fds, useEnd[1].fds);
    std::printf("threads                  %6d -> %-6d  %6d -> %-6d\n", useStart[0].threads, useEnd[0].threads,
                useStart[1].threads, useEnd[1].threads);
    std::printf("wake-ups per second      %16.1f  %16.1f\n",
                static_cast<double>(useEnd[0].wakeups - useStart[0].wakeups) / runSeconds,
                static_cast<double>(useEnd[1].wakeups - useStart[1].wakeups) / runSeconds);
}

// Every check, then the figures and the faults found; true when none.
bool Soak::judge(const std::vector<SoakMark> &marks, const Use useEnd[2], const int ends[2])
{
    SoakTally text;
    const double runSeconds = std::chrono::duration<double>(stopped - started).count();
    judgeText(marks, &text);
    judgeKeyers();
    judgeUse("the control point", useStart[0], useEnd[0]);
    judgeUse("the remote side", useStart[1], useEnd[1]);
    for (int i = 0; i < 2; ++i)
        if (ends[i] != 0)
            faults.push_back(std::string(i == 0 ? "the control point" : "the remote side") + " ended with status " +
                             std::to_string(ends[i]));
    std::printf("soak of a linked pair over %.0f s\n", runSeconds);
    printFigures(text, useEnd, runSeconds);
    std::fflush(stdout);
    for (const std::string &f : faults)
        std::fprintf(stderr, "soak benchmark: %s\n", f.c_str());
    return faults.empty();
}

int Soak::run()
{
    std::string why;
    if (!startPair(&why)) {
        std::fprintf(stderr, "soak benchmark: %s\n", why.c_str());
        return 1;
    }
    useStart[0] = useOf(control);
    useStart[1] = useOf(remote);
    started = Clock::now();
    std::vector<SoakMark> marks;
    if (!operate(&why) || !finishText(&marks, &why))
        faults.push_back(why);
    stopped = Clock::now();
    const Use useEnd[2] = {useOf(control), useOf(remote)};
    remoteLine = remoteKeyer.received();
    carried = relay.connections();
    const int ends[2] = {control.finish(), remote.finish()};
    controlKeyer.stop();
    remoteKeyer.stop();
    return judge(marks, useEnd, ends) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    const BenchRun args = bench_parse(argc, argv, BENCH_SECONDS | BENCH_SEED | BENCH_KEYER);
    const int seconds = args.seconds ? args.seconds : args.shortRun ? SHORT_SECONDS : FULL_SECONDS;
    const uint64_t seed = args.seedGiven ? args.seed : (uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
    std::printf("seed %" PRIu64 " (--seed %" PRIu64 " repeats this run), keyer model %s\n", seed, seed,
                args.keyer.c_str());
    std::fflush(stdout);
    return Soak(seconds, args.shortRun, seed, args.keyer).run();
}
