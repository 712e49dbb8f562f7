// SPDX-License-Identifier: GPL-3.0-or-later
// Stations keyed through zarnsim.
#include "keyed_station.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

bool secureLinkRun()
{
    const char *mode = std::getenv("VANTREL_TEST_LINK");
    // getenv returns null when the variable is unset, so the pointer is tested before a string is
    // built from it. Any value other than "secure" counts as a plain run.
    return mode && std::string(mode) == "secure";
}

void writeLinkKeys(const ConfigFolder &dir, const std::string &lines)
{
    dir.make();
    const std::string path = dir.linkKeysFile();
    std::ofstream(path) << lines;
    // The temporary stream above closes at the end of its statement, so the key line is on disk
    // before the mode changes.
    chmod(path.c_str(), 0600);
}

void KeyedStation::configure(const std::function<void(StationConfig &)> &edit)
{
    StationConfig cfg;
    setFirstStartConfig(&cfg);
    edit(cfg);
    st.dir.writeConfig(&cfg, sizeof cfg);
    // Tested after edit has run, so the mode bits it set decide whether a key file is written.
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
    std::vector<std::string> args = {"--link", portLink(), "--log", logFile()};
    args.insert(args.end(), simArgs.begin(), simArgs.end());
    std::string terminal;
    // The log is followed only once zarnsim has started; a failed start returns false without
    // touching it.
    return zarnsim_start(&sim, args, st.dir / "zarnsim.err", &terminal) && log.follow(logFile());
}

bool KeyedStation::start(const std::vector<std::string> &simArgs) { return startKeyer(simArgs) && st.start(); }

std::string KeyedStation::keyerState(const std::string &word)
{
    control("status");
    if (!child_waitLine(&sim, "state ", 5000, true))
        return "";
    std::istringstream in(sim.lines.back());
    std::string pair;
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
            // A log still shorter than offset means keep waiting; it also keeps the iterator below
            // within the buffer. An empty wanted then succeeds as soon as offset is reached.
            if (got.size() < offset)
                return false;
            const auto from = got.begin() + static_cast<long>(offset);
            return wanted.empty() || std::search(from, got.end(), wanted.begin(), wanted.end()) != got.end();
        },
        timeoutMs);
}

// The bytes of all from offset on.
static Bytes from(Bytes all, size_t offset)
{
    all.erase(all.begin(), all.begin() + static_cast<long>(std::min(offset, all.size())));
    return all;
}

static bool endsWith(const Bytes &all, const Bytes &end)
{
    // The size test comes first, since stepping back further than the buffer's length would be
    // undefined.
    return all.size() >= end.size() && std::equal(end.begin(), end.end(), all.end() - static_cast<long>(end.size()));
}

Bytes KeyedStation::receivedThroughFence(size_t offset)
{
    const Bytes closeCommand = {0x00, 0x03}, pause = {0x06, 0x01}, go = {0x06, 0x00};
    if (endsWith(received(), closeCommand))
        return from(received(), offset); // the keyer module writes nothing after it
    // Taken before the first press, so an earlier pause or go on the line cannot satisfy the waits
    // below.
    const size_t start = received().size();
    st.send("click 4010");
    const bool paused = waitReceived(pause, start);
    // Pressed even when the pause was not seen; the failure is reported afterwards without ending
    // the test.
    st.send("click 4010");
    if (!paused || !waitReceived(go, start))
        ADD_FAILURE() << "the fence did not reach the keyer: " << hexText(received());
    Bytes got = from(received(), offset);
    const Bytes fence = concat({pause, go});
    if (endsWith(got, fence))
        got.resize(got.size() - fence.size());
    return got;
}
