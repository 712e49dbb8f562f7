// Stations keyed through zarnsim.
#include "keyed_station.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

void KeyedStation::configure(const std::function<void(StationConfig &)> &edit)
{
    StationConfig cfg;
    setFirstStartConfig(&cfg);
    edit(cfg);
    mkdir((st.dir / "vantrel").c_str(), 0755);
    std::ofstream(st.configFile(), std::ios::binary).write(reinterpret_cast<const char *>(&cfg), sizeof cfg);
}

StationConfig KeyedStation::storedConfig() const
{
    StationConfig cfg{};
    std::ifstream(st.configFile(), std::ios::binary).read(reinterpret_cast<char *>(&cfg), sizeof cfg);
    return cfg;
}

bool KeyedStation::startKeyer(const std::vector<std::string> &simArgs)
{
    mkdir((st.dir / "vantrel").c_str(), 0755);
    std::vector<std::string> argv = {programPath("zarnsim"), "--link", portLink(), "--log", logFile()};
    argv.insert(argv.end(), simArgs.begin(), simArgs.end());
    std::string path;
    return child_start(&sim, argv, {}, st.dir / "zarnsim.err") && child_readLine(&sim, &path, 5000);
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

Bytes KeyedStation::logged(const std::string &direction) const
{
    Bytes out;
    std::ifstream log(logFile());
    std::string line;
    while (std::getline(log, line)) {
        std::istringstream in(line);
        std::string when, dir, byte;
        if (in >> when >> dir >> byte && dir == direction)
            out.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
    }
    return out;
}

bool KeyedStation::waitReceived(const Bytes &wanted, size_t offset, int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        Bytes got = received();
        if (wanted.empty() && got.size() >= offset)
            return true;
        if (got.size() >= offset && std::search(got.begin() + static_cast<long>(offset), got.end(), wanted.begin(),
                                                wanted.end()) != got.end())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

bool KeyedStation::waitSent(uint8_t byte, int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        Bytes got = sent();
        if (std::find(got.begin(), got.end(), byte) != got.end())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}
