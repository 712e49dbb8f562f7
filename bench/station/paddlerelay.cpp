// SPDX-License-Identifier: GPL-3.0-or-later
// The fidelity of paddle keying over a network: a control point and a
// remote side (vantrel-headless, each with zarnsim as its keyer), linked
// through the test relay on 127.0.0.1, which delays each chunk by a base
// and an even jitter without reordering. A scripted operator keys 273
// characters of contest and QSO text on the control point's paddles, with
// and without squeeze, at 20, 25 and 30 WPM, over 0 ms, 40 ms, 40 +/- 10 ms
// and 40 +/- 20 ms; the remote keyer is of zarnsim's first model or of its
// second (the control point's reports its paddles: the first model). Each
// cell runs twice: with timed keying, and with the state relay an older
// peer gets (the relay drops the announcements, so neither station hears
// the other's). With "Letter Paddle" the letters travel instead, at 0 ms.
//
// Per cell: the character error of the remote keyer's letters (its signs'
// log) and of the remote transmitter's key output decoded (word spaces
// included), the operator's own keyer's as the floor (0 when the script
// keys what it means to); each element's start within its sign and its
// length against the operator's keyer's, the largest error; the playout
// delay chosen, the spread of arrival against stamp that the remote side
// measured, and the late changes. Letter Paddle prints how long after the
// operator began each letter the transmitter began it.
//
// A short run is one short cell of each kind at once; the full run takes
// about twenty minutes, its cells twelve at a time.
#include "benchrun.h"
#include "benchsim.h"
#include "benchstation.h"
#include "keytimeline.h"
#include "link/packet.h"
#include "morse.h"
#include "paddlescript.h"
#include "support/linkrelay.h"
#include "support/loopback.h"
#include "support/tempdir.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>

namespace {

using Clock = std::chrono::steady_clock;

const char *const FULL_TEXT =
    "CQ TEST K1ABC K1ABC TEST W2XYZ 5NN 001 TU K1ABC TEST DL3QQ 5NN 002 TU K1ABC TEST G4FDX 5NN 003 "
    "TU CQ CQ DE K1ABC K1ABC K RR TNX FER CALL UR RST 599 599 NAME JOHN QTH BOSTON HW CPY BK R FB OM "
    "WX SUNNY TEMP 25C RIG 100W ANT DIPOLE 73 ES GL SK EE TEST 5NN 004 TU VE3KP 5NN 005 TU";
const char *const SHORT_TEXT = "TEST K1ABC";

enum class Relay { TIMED, STATES, LETTERS };

struct Network {
    const char *name;
    int baseMs;
    int jitterMs;
};
const Network NETWORKS[] = {{"0 ms", 0, 0}, {"40 ms", 40, 0}, {"40+/-10", 40, 10}, {"40+/-20", 40, 20}};

struct Cell {
    std::string model; // the remote keyer's
    int wpm;
    bool squeeze;
    Network net;
    Relay relay;
    std::string text;
};

struct Result {
    bool ran = false;
    std::string why;
    double operatorErr = 0, keyerErr = -1, txErr = 0;
    double startErrMs = -1, lengthErrMs = -1; // -1: the elements do not pair up
    double delayMs = -1, spreadMs = -1;
    long late = -1;
    double letterLagMinMs = 0, letterLagMaxMs = 0; // Letter Paddle
};

std::string withoutSpaces(const std::string &s)
{
    std::string out;
    for (char c : s)
        if (c != ' ')
            out += c;
    return out;
}

// The largest start and length errors of the remote's elements against the
// operator's, paired in order; -1 when their numbers differ.
void elementErrors(const std::vector<KeyElement> &op, const std::vector<KeyElement> &tx, double ditMs, Result *r)
{
    if (op.size() != tx.size() || op.empty())
        return;
    const std::vector<double> opIn = keytimeline_offsetsInSign(op, ditMs);
    const std::vector<double> txIn = keytimeline_offsetsInSign(tx, ditMs);
    r->startErrMs = r->lengthErrMs = 0;
    for (size_t i = 0; i < op.size(); ++i) {
        r->startErrMs = std::max(r->startErrMs, std::abs(txIn[i] - opIn[i]));
        r->lengthErrMs = std::max(r->lengthErrMs, std::abs(tx[i].lengthMs - op[i].lengthMs));
    }
}

// How long after the operator's keyer began each sign the transmitter
// began it (Letter Paddle: signs pair up one to one).
void letterLags(const std::vector<KeyElement> &op, const std::vector<KeyElement> &tx, double ditMs, Result *r)
{
    const std::vector<double> opIn = keytimeline_offsetsInSign(op, ditMs);
    const std::vector<double> txIn = keytimeline_offsetsInSign(tx, ditMs);
    std::vector<double> opStarts, txStarts;
    for (size_t i = 0; i < op.size(); ++i)
        if (opIn[i] == 0)
            opStarts.push_back(op[i].startMs);
    for (size_t i = 0; i < tx.size(); ++i)
        if (txIn[i] == 0)
            txStarts.push_back(tx[i].startMs);
    const size_t n = std::min(opStarts.size(), txStarts.size());
    if (n == 0)
        return;
    r->letterLagMinMs = 1e9;
    for (size_t i = 0; i < n; ++i) {
        r->letterLagMinMs = std::min(r->letterLagMinMs, txStarts[i] - opStarts[i]);
        r->letterLagMaxMs = std::max(r->letterLagMaxMs, txStarts[i] - opStarts[i]);
    }
}

// What a keyer keyed as text and echoed (serial echo), spaces included.
std::string echoedText(BenchSim &keyer)
{
    std::string text;
    bool opened = false; // past the handshake, whose echo test comes back as a character
    for (uint8_t b : keyer.sent()) {
        opened = opened || b >= 0x80;
        if (opened && b >= 0x20 && b < 0x7F)
            text += static_cast<char>(b);
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back(); // the pause after the last letter
    return text;
}

// The figures of a "playout DELAY SPREAD LATE" line.
void readPlayout(const std::string &line, Result *r)
{
    std::istringstream in(line);
    std::string word;
    in >> word >> r->delayMs >> r->spreadMs >> r->late;
    if (!in)
        r->delayMs = r->spreadMs = r->late = -1;
}

// A relay to serverPort; another try or two when its port was taken
// meanwhile (by another program on the machine).
std::unique_ptr<LinkRelay> startRelay(int serverPort, std::string *why)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto relay = std::make_unique<LinkRelay>();
        if (relay->start(serverPort, why))
            return relay;
    }
    return nullptr;
}

// One cell: its stations, keyers and relay, the operator, the figures.
Result runCell(const Cell &c)
{
    Result r;
    TempDir opDir, txDir; // each keyer's files
    BenchSim opKeyer, txKeyer;
    std::unique_ptr<LinkRelay> relayHere;
    BenchStation remote, control;
    const std::string opOutputs = opDir / "outputs", txOutputs = txDir / "outputs", txSigns = txDir / "signs";
    const int port = freeLoopbackPort();
    if (!opKeyer.start(opDir.path, {"--model", "A", "--outputs", opOutputs}, &r.why) ||
        !txKeyer.start(txDir.path, {"--model", c.model, "--start-delay", "0", "--outputs", txOutputs, "--signs", txSigns},
                       &r.why) ||
        !(relayHere = startRelay(port, &r.why)))
        return r;
    LinkRelay &relay = *relayHere;
    if (c.relay == Relay::STATES)
        relay.dropPackets(PKT_FEATURES);
    if (c.net.baseMs > 0)
        relay.setDelay({std::chrono::milliseconds(c.net.baseMs), std::chrono::milliseconds(c.net.jitterMs)}, 1);
    auto speed = [&](StationConfig &s) { s.zarnState.speed = static_cast<uint8_t>(c.wpm); };
    if (!remote.startOn(txKeyer.device(),
                        [&](StationConfig &s) {
                            bench_linkTo(s, NETCFG_SERVER | NETCFG_IP_OVERRIDE | ROLE_REMOTESIDE, port);
                            speed(s);
                        },
                        &r.why))
        return r;
    remote.send("click 4011");
    if (!remote.expect(BENCH_LISTENING)) {
        r.why = "the remote side does not listen";
        return r;
    }
    if (!control.startOn(opKeyer.device(),
                         [&](StationConfig &s) {
                             bench_linkTo(s, NETCFG_CLIENT | ROLE_CONTROLPOINT |
                                                 (c.relay == Relay::LETTERS ? NETCFG_LETTER_PADDLE : 0),
                                          relay.port());
                             speed(s);
                             if (c.relay == Relay::LETTERS)
                                 s.zarnState.modereg |= MODE_PADDLE_ECHO; // the letters are the keyer's echo
                         },
                         &r.why))
        return r;
    control.send("click 4011");
    if (!control.expect("text 1001 4076 Connected to server.", 10000) ||
        !control.expect("text 1001 4079 Remote Zarn Ver:23", 10000)) {
        r.why = "the link did not come up";
        return r;
    }
    remote.startDraining();
    control.startDraining("playout ");
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the settings loads go out, the keyers settle

    const std::vector<PaddleStep> steps = paddlescript_steps(c.text, c.wpm, c.squeeze);
    const Clock::time_point start = Clock::now();
    for (const PaddleStep &s : steps) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(static_cast<int64_t>(s.atMs * 1000)));
        opKeyer.control(paddlescript_line(s.state));
    }
    // The last sign's end at the far keyer, the last report, a letter's
    // keying behind Letter Paddle.
    std::this_thread::sleep_for(std::chrono::milliseconds(c.relay == Relay::LETTERS ? 2000 : 800));
    readPlayout(control.lastKept(), &r);
    const bool ended = control.finish() == 0 && remote.finish() == 0;
    if (!ended) {
        r.why = "a station did not end cleanly";
        return r;
    }

    const double ditMs = static_cast<double>(morse_ditTime(c.wpm)) / 1000;
    const std::vector<KeyElement> op = keytimeline_read(opOutputs), tx = keytimeline_read(txOutputs);
    r.operatorErr = keytimeline_charError(c.text, keytimeline_text(op, ditMs));
    r.txErr = keytimeline_charError(c.text, keytimeline_text(tx, ditMs));
    if (c.relay == Relay::LETTERS) {
        letterLags(op, tx, ditMs, &r);
        r.keyerErr = keytimeline_charError(c.text, echoedText(txKeyer));
    } else {
        r.keyerErr = keytimeline_charError(withoutSpaces(c.text), keytimeline_signs(txSigns));
    }
    elementErrors(op, tx, ditMs, &r);
    r.ran = true;
    return r;
}

std::vector<Cell> fullCells(const std::string &text, const std::vector<std::string> &models)
{
    std::vector<Cell> cells;
    for (const std::string &model : models) {
        for (int wpm : {20, 25, 30}) {
            for (bool squeeze : {false, true})
                for (const Network &net : NETWORKS)
                    for (Relay relay : {Relay::TIMED, Relay::STATES})
                        cells.push_back({model, wpm, squeeze, net, relay, text});
            cells.push_back({model, wpm, false, NETWORKS[0], Relay::LETTERS, text});
        }
    }
    return cells;
}

// Runs the cells, at most `parallel` at once; their results in order.
std::vector<Result> runAll(const std::vector<Cell> &cells, size_t parallel)
{
    std::vector<Result> results(cells.size());
    std::mutex lock;
    size_t next = 0;
    std::vector<std::thread> workers;
    for (size_t w = 0; w < std::min(parallel, cells.size()); ++w) {
        workers.emplace_back([&] {
            for (;;) {
                size_t i;
                {
                    std::lock_guard<std::mutex> g(lock);
                    if (next == cells.size())
                        return;
                    i = next++;
                }
                results[i] = runCell(cells[i]);
            }
        });
    }
    for (std::thread &t : workers)
        t.join();
    return results;
}

const char *relayName(Relay r)
{
    switch (r) {
    case Relay::TIMED: return "timed";
    case Relay::STATES: return "states";
    default: return "letters";
    }
}

// A figure with its decimals, "-" for none.
std::string figure(double v, int decimals)
{
    if (v < 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

void printRow(const Cell &c, const Result &r)
{
    std::printf("%-5s %3d %-7s %-8s %-7s ", c.model.c_str(), c.wpm, c.relay == Relay::LETTERS ? "letters" : c.squeeze ? "squeeze" : "single",
                c.net.name, relayName(c.relay));
    if (!r.ran) {
        std::printf("did not run: %s\n", r.why.c_str());
        return;
    }
    std::printf("%6.1f %6.1f %6s %7s %7s %7s %7s %5s", 100 * r.operatorErr, 100 * r.txErr,
                figure(100 * r.keyerErr, 1).c_str(),
                figure(r.startErrMs, 2).c_str(), figure(r.lengthErrMs, 2).c_str(),
                figure(r.delayMs, 1).c_str(), figure(r.spreadMs, 1).c_str(),
                r.late < 0 ? "-" : std::to_string(r.late).c_str());
    if (c.relay == Relay::LETTERS)
        std::printf("  letters begin %.0f-%.0f ms after the operator's", r.letterLagMinMs, r.letterLagMaxMs);
    std::printf("\n");
}

int fail(const std::string &what)
{
    std::fprintf(stderr, "paddle relay benchmark: %s\n", what.c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    const BenchRun run = bench_parse(argc, argv, BENCH_KEYER);
    std::vector<Cell> cells;
    if (run.shortRun) {
        const Network jitter = NETWORKS[3];
        cells = {{run.keyer, 25, true, jitter, Relay::TIMED, SHORT_TEXT},
                 {run.keyer, 25, true, jitter, Relay::STATES, SHORT_TEXT},
                 {run.keyer, 25, false, NETWORKS[0], Relay::LETTERS, SHORT_TEXT}};
    } else {
        const bool one = std::find(argv + 1, argv + argc, std::string("--keyer")) != argv + argc;
        cells = fullCells(FULL_TEXT, one ? std::vector<std::string>{run.keyer} : std::vector<std::string>{"A", "B"});
    }
    std::printf("paddle keying over the relay, %zu characters a cell%s\n", cells[0].text.size(),
                run.shortRun ? " (short run)" : "");
    std::printf("char error %%: op = the operator's own keyer decoded (the floor), tx = the remote transmitter "
                "decoded, keyer = the remote keyer's letters (with Letter Paddle: the text it keyed, spaces "
                "included)\n");
    std::printf("elements: the largest error in ms of an element's start within its sign and of its length, "
                "against the operator's keyer ('-': their numbers differ)\n");
    std::printf("playout: the delay and the spread of arrival against stamp the remote side measured, ms, and the "
                "late changes\n\n");
    std::printf("%-5s %3s %-7s %-8s %-7s %6s %6s %6s %7s %7s %7s %7s %5s\n", "keyer", "wpm", "paddles", "network",
                "relay", "op", "tx", "keyer", "start", "length", "delay", "spread", "late");
    const std::vector<Result> results = runAll(cells, run.shortRun ? 3 : 12);
    bool allRan = true;
    for (size_t i = 0; i < cells.size(); ++i) {
        printRow(cells[i], results[i]);
        allRan = allRan && results[i].ran;
    }
    return allRan ? 0 : fail("a cell did not run");
}
