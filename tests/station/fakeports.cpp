// SPDX-License-Identifier: GPL-3.0-or-later
// Recording fakes of the station's ports.
#include "fakeports.h"

#include "station/ports.h"

#include <cstdio>
#include <mutex>

namespace {

// Stands in for the keyer, the peer and the window by turning recorded calls into lines of text.
// The lambdas in the three port tables format their arguments and hand the line, through request,
// show or directly, to record, which appends it to one shared list under a mutex. Tests install
// the tables, run station code, then drain the list and compare it. Installing does not empty the
// list, so earlier lines stay until they are taken.
std::mutex lock;
std::vector<std::string> lines; // under lock

void record(const std::string &line)
{
    std::lock_guard<std::mutex> g(lock);
    lines.push_back(line);
}

// Bytes 0x1C and 0x19 give "1C 19"; n of 0 gives an empty string. The four chars of b hold just
// the space, two digits and the terminator.
std::string hex(const uint8_t *bytes, size_t n)
{
    std::string text;
    for (size_t i = 0; i < n; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, "%s%02X", i ? " " : "", bytes[i]);
        text += b;
    }
    return text;
}

std::string hexByte(uint8_t b) { return hex(&b, 1); }

// Empty args leave no trailing space, so such a line reads "keyer close".
int request(const char *name, std::string args = "")
{
    record(std::string("keyer ") + name + (args.empty() ? "" : " " + args));
    return 0;
}

// Entries match KeyerPort's members by position, so the order here must follow the struct. Bytes
// are written in hexadecimal, but the port and directKeyAt's time in decimal: state 2 at 5080000
// gives "keyer directKeyAt 02 5080000".
const KeyerPort fakeKeyer = {
    [](int port) { return request("openLine", std::to_string(port)); },
    [] { return std::string(); },
    [] { return std::string("/dev/fake-keyer"); },
    [](int) { return std::string("/dev/fake-keyer"); },
    [](int) { return std::string("/dev/fake-keyer"); },
    [](uint8_t *revision) {
        *revision = 23;
        return request("attach");
    },
    [] { return request("close"); },
    [] { request("closeLine"); },
    [](ZarnEventHandler) {},
    [] { return 0; },
    [](const ZarnSettings *s) { return request("load", hex(reinterpret_cast<const uint8_t *>(s), sizeof *s)); },
    [] { return request("zarn1Mode"); },
    [] { return request("zarn2Mode"); },
    [] { return request("paddleReports"); },
    [](uint8_t v) { return request("sidetone", hexByte(v)); },
    [](uint8_t v) { return request("wpm", hexByte(v)); },
    [](uint8_t v) { return request("key", hexByte(v)); },
    [](uint8_t v) { return request("pause", hexByte(v)); },
    [](uint8_t v) { return request("directKey", hexByte(v)); },
    [](uint8_t v, int64_t at) { return request("directKeyAt", hexByte(v) + " " + std::to_string(at)); },
    [] { return request("backspace"); },
    [] { return request("release"); },
    [](int) { return true; },
    [](const ZarnUnit &u) { return request("queue", hex(u.bytes, u.count)); },
    [] { return 0; },
    [] { return int64_t{0}; },
    [] { return request("askPot"); },
    [] { return uint8_t{20}; },
};

const PeerPort fakePeer = {[](const LinkPacket &p) {
    std::string line = "peer " + hexByte(p.cmd) + " " + hexByte(p.p1);
    // For these three commands the whole data array is written, whatever part of it the packet
    // uses.
    if (p.cmd == PKT_SETTINGS || p.cmd == PKT_PADDLES || p.cmd == PKT_PLAYOUT)
        line += " " + hex(p.data, sizeof p.data);
    record(line);
}};

void show(const std::string &what) { record("show " + what); }

// Indexed by ViewMark, so the order must follow the enum's values, starting at 0.
const char *const MARK_NAMES[] = {"busy", "wait", "breakin", "tune"};

// A box gets no "show " prefix, and its title goes before its text although they arrive the other
// way round. The box kind and the round-trip time are dropped, so lines do not vary with a
// measured time.
const StationView fakeView = {
    [](const std::string &t) { show("local " + t); },
    [](const std::string &t) { show("remote " + t); },
    [](const std::string &t) { show("network " + t); },
    [](ViewMark m, bool on) { show(std::string("mark ") + MARK_NAMES[m] + (on ? " 1" : " 0")); },
    [](bool on) { show(std::string("tune ") + (on ? "1" : "0")); },
    [](bool on) { show(std::string("pause ") + (on ? "1" : "0")); },
    [](bool open) { show(std::string("open ") + (open ? "1" : "0")); },
    [](bool on) { show(std::string("heartbeat ") + (on ? "1" : "0")); },
    [](const std::string &t) { show("paddles " + t); },
    [](const std::string &t) { show("secure " + t); },
    [](const std::string &t) { show("echo " + t); },
    [](unsigned wpm) { show("speed " + std::to_string(wpm)); },
    [](double) { show("roundtrip"); },
    [](int n, bool held) { show("pushbutton " + std::to_string(n) + (held ? " 1" : " 0")); },
    [](const std::string &t) { show("log " + t); },
    [](const std::string &t) { show("sent " + t); },
    [](int n) { show("unsent " + std::to_string(n)); },
    [](const std::string &text, const std::string &title, ViewBox) { record("msgbox " + title + ": " + text); },
    [] {},
    [](double delayMs, double spreadMs, unsigned late) {
        char text[80];
        std::snprintf(text, sizeof text, "playout %.1f %.1f %u", delayMs, spreadMs, late);
        show(text);
    },
    [](bool locked) { show(std::string("speed ") + (locked ? "locked" : "free")); },
    [](unsigned wpm) { show("speed at most " + std::to_string(wpm)); },
};

} // namespace

void fakeports_install(const ClockPort *clock) { ports_install({&fakeKeyer, &fakePeer, &fakeView, clock}); }

// The swap empties the list under the same lock, so a line from another thread lands in this take
// or a later one, never in both.
std::vector<std::string> fakeports_take()
{
    std::lock_guard<std::mutex> g(lock);
    std::vector<std::string> taken;
    taken.swap(lines);
    return taken;
}

// This drains the transcript too. It must not be called with lock held, since fakeports_take locks
// it again.
std::string fakeports_text()
{
    std::string text;
    for (const std::string &line : fakeports_take())
        text += line + "\n";
    return text;
}
