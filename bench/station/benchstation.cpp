// SPDX-License-Identifier: GPL-3.0-or-later
// Stations for the benchmarks.
#include "benchstation.h"

#include <cstring>
#include <fstream>
#include <sys/stat.h>

BenchStation::~BenchStation()
{
    if (child.pid > 0)
        finish();
}

bool BenchStation::start(const std::function<void(StationConfig &)> &edit, std::string *why)
{
    // The station starts only once the fake keyer has a device to link as port 1.
    return keyer.start(why) && startOn(keyer.slavePath(), edit, why);
}

bool BenchStation::startOn(const std::string &device, const std::function<void(StationConfig &)> &edit, std::string *why)
{
    StationConfig cfg;
    setFirstStartConfig(&cfg);
    edit(cfg);
    // The configuration and the port link must be in place before the station starts with this
    // folder as its XDG_CONFIG_HOME.
    dir.writeConfig(&cfg, sizeof cfg);
    dir.linkPort(1, device);
    *why = "vantrel-headless did not start";
    return child_start(&child, {programPath("vantrel-headless")}, {"XDG_CONFIG_HOME=" + dir.path}) &&
           expect("open 1001");
}

void BenchStation::startDraining(const std::string &keep)
{
    draining = true;
    drain = std::thread([this, keep] {
        std::string line;
        while (draining) {
            if (child_readLine(&child, &line, 100) && !keep.empty() && line.rfind(keep, 0) == 0) {
                std::lock_guard<std::mutex> g(keptLock);
                kept = line;
            }
        }
    });
}

std::string BenchStation::lastKept()
{
    std::lock_guard<std::mutex> g(keptLock);
    return kept;
}

int BenchStation::finish()
{
    if (drain.joinable()) {
        // The loop tests this between reads, so the join waits out the read in progress.
        draining = false;
        drain.join();
    }
    send("click 4080");
    child_closeInput(&child);
    return child_wait(&child, 10000);
}

void bench_linkTo(StationConfig &c, int netCfg, int port)
{
    // Replaces the whole field: a bit set by the first-start configuration is lost unless netCfg
    // repeats it.
    c.netCfg = netCfg;
    std::strcpy(c.IPaddress, "127.0.0.1");
    c.IPport = port;
}

void bench_giveKey(const ConfigFolder &dir)
{
    dir.make();
    const std::string path = dir.vantrelDir() + "/link.keys";
    std::ofstream(path) << "bench 0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\n";
    chmod(path.c_str(), 0600);
}
