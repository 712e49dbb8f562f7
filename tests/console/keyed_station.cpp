// SPDX-License-Identifier: GPL-3.0-or-later
// Stations keyed through zarnsim.
#include "keyed_station.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

// Sets up a station and a simulated keyer as child processes, then answers a test's questions from
// the byte log and output timeline the simulator writes. Configuration comes before the station
// starts; startKeyer launches the simulator and attaches both followers, and open then presses the
// button. Offsets into the "rx" bytes tie the checks together: a test notes a size, acts, and
// passes that size to the waits, to receivedAt for a time, or to receivedThroughFence. Two
// environment variables choose the keyer model and the secure link for a whole run.
KeyerModel testKeyerModel()
{
    const char *model = std::getenv("VANTREL_TEST_KEYER");
    return model && std::string(model) == "B" ? KeyerModel::B : KeyerModel::A;
}

std::vector<std::string> modelArgs(KeyerModel model, bool startDelay)
{
    if (model == KeyerModel::A)
        return {"--model", "A"};
    if (startDelay)
        return {"--model", "B"};
    return {"--model", "B", "--start-delay", "0"};
}

bool secureLinkRun()
{
    const char *mode = std::getenv("VANTREL_TEST_LINK");
    return mode && std::string(mode) == "secure";
}

void linkTo(StationConfig &c, int mode, int role, int port)
{
    c.netCfg = mode | role | (mode == NETCFG_SERVER ? NETCFG_IP_OVERRIDE : 0);
    std::strcpy(c.IPaddress, "127.0.0.1");
    c.IPport = port;
}

void configurePair(KeyedStation &cp, KeyedStation &rs, int port)
{
    cp.configure([&](StationConfig &c) {
        linkTo(c, NETCFG_CLIENT, ROLE_CONTROLPOINT, port);
        c.zarnState.pincfg = 0x07;
    });
    rs.configure([&](StationConfig &c) { linkTo(c, NETCFG_SERVER, ROLE_REMOTESIDE, port); });
}

void openLinked(KeyedStation &server, KeyedStation &client)
{
    // A failed ASSERT_TRUE leaves this function only; the calling test goes on unless it checks
    // for a fatal failure itself.
    ASSERT_TRUE(server.open());
    ASSERT_TRUE(server.st.expect(SERVER_LISTENING));
    ASSERT_TRUE(client.open());
    ASSERT_TRUE(client.st.expect("text 1001 4076 Connected to server."));
}

Bytes remoteLoadOfThePair()
{
    // Same layout as the loads loadAt recognises. Byte 14 is pincfg: the 0x07 from configurePair
    // arrives as 0x05.
    return {0x0F, 0x44, 0x10, 0x05, 0x32, 0x00, 0x00, 0x05, 0x14, 0x00, 0x00, 0x00, 0x32, 0x32, 0x05, 0xFF, 0x07, 0x15};
}

void writeLinkKeys(const ConfigFolder &dir, const std::string &lines)
{
    dir.make();
    const std::string path = dir.linkKeysFile();
    // The temporary stream closes at the end of this statement, so the file exists with its lines
    // written before chmod runs.
    std::ofstream(path) << lines;
    chmod(path.c_str(), 0600);
}

// Unlike linkTo, this stores netCfg as given and adds no NETCFG_IP_OVERRIDE for a server.
void linkOnLoopback(StationConfig &c, int netCfg, int port)
{
    c.netCfg = netCfg;
    std::strcpy(c.IPaddress, "127.0.0.1");
    c.IPport = port;
}

void KeyedStation::configure(const std::function<void(StationConfig &)> &edit)
{
    StationConfig cfg;
    setFirstStartConfig(&cfg);
    edit(cfg);
    st.dir.writeConfig(&cfg, sizeof cfg);
    if (secureLinkRun() && (cfg.netCfg & NETCFG_MODE_MASK))
        writeLinkKeys(st.dir, TEST_LINK_KEY + "\n");
}

StationConfig KeyedStation::storedConfig() const
{
    StationConfig cfg{};
    std::ifstream(st.configFile(), std::ios::binary).read(reinterpret_cast<char *>(&cfg), sizeof cfg);
    return cfg;
}

bool KeyedStation::startKeyer(const std::vector<std::string> &simArgs)
{
    st.dir.make();
    std::vector<std::string> args = modelArgs(model);
    const std::vector<std::string> files = {"--link", portLink(), "--log", logFile(), "--outputs", outputsFile()};
    args.insert(args.end(), files.begin(), files.end());
    // The caller's options go last so that they win over the model's, such as its "--start-delay
    // 0".
    args.insert(args.end(), simArgs.begin(), simArgs.end());
    std::string terminal;
    return zarnsim_start(&sim, args, st.dir / "zarnsim.err", &terminal) && log.follow(logFile()) &&
           outputs.follow(outputsFile());
}

bool KeyedStation::start(const std::vector<std::string> &simArgs) { return startKeyer(simArgs) && st.start(); }

std::string KeyedStation::keyerState(const std::string &word)
{
    control("status");
    if (!child_waitLine(&sim, "state ", 5000, true))
        return "";
    std::istringstream in(sim.lines.back());
    std::string pair;
    // The "=" is part of the match, so asking for "ptt" skips a pair like "pttout=1". The leading
    // "state" has none and is passed over.
    while (in >> pair)
        if (pair.rfind(word + "=", 0) == 0)
            return pair.substr(word.size() + 1);
    return "";
}

bool KeyedStation::open(const std::string &status)
{
    st.send("click 4011");
    return st.expect("text 1001 4078 " + status);
}

Bytes KeyedStation::logged(const std::string &direction) const { return log.bytes(direction); }

bool KeyedStation::waitLogged(const std::string &direction, const Bytes &wanted, size_t offset, int timeoutMs) const
{
    return log.waitFor(
        [&] {
            const Bytes &got = log.bytes(direction);
            // Keeps the iterator below within the bytes. An offset equal to the size passes, so an
            // empty wanted simply waits until offset bytes have arrived.
            if (got.size() < offset)
                return false;
            const auto from = got.begin() + static_cast<long>(offset);
            return wanted.empty() || std::search(from, got.end(), wanted.begin(), wanted.end()) != got.end();
        },
        timeoutMs);
}

constexpr size_t LOAD = 18; // a whole settings load: 0F, the record, 07 15

// The caller must ensure i + LOAD <= bytes.size(); nothing is checked here.
static bool loadAt(const Bytes &bytes, size_t i)
{
    return bytes[i] == 0x0F && bytes[i + LOAD - 2] == 0x07 && bytes[i + LOAD - 1] == 0x15;
}

// How many whole settings loads bytes holds.
static size_t loadsIn(const Bytes &bytes)
{
    size_t n = 0;
    // Slides one byte at a time, since a load may start anywhere. A 0F inside a record counts only
    // if 07 15 also stands at its 17th and 18th places.
    for (size_t i = 0; i + LOAD <= bytes.size(); ++i)
        n += loadAt(bytes, i);
    return n;
}

size_t KeyedStation::loads() const { return loadsIn(log.bytes("rx")); }

size_t KeyedStation::afterLastLoad() const
{
    const Bytes bytes = received();
    // i is the end of the candidate load, and i >= LOAD keeps i - LOAD from wrapping. With 24
    // bytes and a load at 4, it tries starts 6, 5 and 4, then returns 22.
    for (size_t i = bytes.size(); i >= LOAD; --i)
        if (loadAt(bytes, i - LOAD))
            return i;
    return 0;
}

bool KeyedStation::waitLoads(size_t n, int timeoutMs) const
{
    return log.waitFor([&] { return loadsIn(log.bytes("rx")) >= n; }, timeoutMs);
}

double KeyedStation::receivedAt(size_t i) const
{
    // Called for its effect, not its result: the follower reads on, so the times looked up next
    // are up to date.
    log.bytes("rx");
    const std::vector<double> &times = log.times("rx");
    return i < times.size() ? times[i] : -1;
}

::testing::AssertionResult KeyedStation::quietSince(double ms) const
{
    outputs.transitions();
    for (const char *output : {"key", "ptt", "tune"})
        if (outputs.roseAfter(output, ms))
            return ::testing::AssertionFailure() << output << " rose after " << ms << " ms: " << outputsText();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult KeyedStation::releasedFrom(size_t offset, int timeoutMs) const
{
    // Waiting for offset + 1 bytes with nothing wanted means the byte at offset itself has come,
    // so receivedAt has a time for it.
    if (!waitLogged("rx", {}, offset + 1, timeoutMs))
        return ::testing::AssertionFailure() << "nothing reached the keyer after byte " << offset;
    const double start = receivedAt(offset);
    // 1e12 ms lies far past the end of the timeline, so valueAt gives each output's latest value.
    const bool off = outputs.waitFor(
        [&] { return outputs.valueAt("key", 1e12) == 0 && outputs.valueAt("ptt", 1e12) == 0 && outputs.valueAt("tune", 1e12) == 0; },
        timeoutMs);
    if (!off)
        return ::testing::AssertionFailure() << "still on " << timeoutMs << " ms later: " << outputsText();
    // Checked after the outputs are off, so a pulse that rose and fell during the wait is still
    // caught.
    return quietSince(start);
}

std::string KeyedStation::outputsText() const
{
    std::string text;
    for (const OutputChange &c : outputs.transitions())
        text += std::to_string(c.ms) + " " + c.output + " " + std::to_string(c.value) + "; ";
    return text;
}

// The bytes of all from offset on.
static Bytes from(Bytes all, size_t offset)
{
    // The parameter is a copy, so the caller's bytes stay whole; an offset past the end gives an
    // empty result.
    all.erase(all.begin(), all.begin() + static_cast<long>(std::min(offset, all.size())));
    return all;
}

static bool endsWith(const Bytes &all, const Bytes &end)
{
    return all.size() >= end.size() && std::equal(end.begin(), end.end(), all.end() - static_cast<long>(end.size()));
}

Bytes KeyedStation::receivedThroughFence(size_t offset)
{
    const Bytes closeCommand = {0x00, 0x03}, pause = {0x06, 0x01}, go = {0x06, 0x00};
    if (endsWith(received(), closeCommand))
        return from(received(), offset); // the keyer module writes nothing after it
    // Taken before the first press, so a 06 01 or 06 00 from an earlier pause cannot satisfy the
    // waits.
    const size_t start = received().size();
    st.send("click 4010");
    const bool paused = waitReceived(pause, start);
    // Pressed even when the pause never showed, because the button toggles and the station should
    // not be left paused.
    st.send("click 4010");
    if (!paused || !waitReceived(go, start))
        ADD_FAILURE() << "the fence did not reach the keyer: " << hexText(received());
    Bytes got = from(received(), offset);
    const Bytes fence = concat({pause, go});
    // Cuts only an unbroken fence at the very end: 41 06 01 06 00 becomes 41, while 06 01 41 06 00
    // is returned whole.
    if (endsWith(got, fence))
        got.resize(got.size() - fence.size());
    return got;
}
