// SPDX-License-Identifier: GPL-3.0-or-later
// Typed character to keyer line: from a character entering vantrel-headless
// ("key 4003 E") until the byte can be read at the keyer's end of the
// pseudo-terminal, over 1000 characters (50 in a short run), with a fake
// keyer on port 1.
#include "benchrun.h"
#include "fakekeyer.h"
#include "support/child.h"
#include "support/configfolder.h"

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

static int fail(const char *what)
{
    std::fprintf(stderr, "typing benchmark: %s\n", what);
    return 1;
}

// Starts the station (its configuration folder is this process's), presses
// Open and waits until the keyer is loaded; false with *why.
static bool openStation(Child *station, FakeKeyer &fake, const char **why)
{
    *why = "vantrel-headless did not start";
    if (!child_start(station, {programPath("vantrel-headless")}) || !child_waitLine(station, "open 1001", 5000))
        return false;
    // Open: the keyer attaches, and Open/Close reads "Close" when it is over.
    child_write(station, "click 4011\n");
    *why = "the keyer did not open";
    if (!child_waitLine(station, "text 1001 4078 Local Zarn2 V23 OnLine", 5000) ||
        !child_waitLine(station, "text 1001 4011 Close", 5000))
        return false;
    // What every open lets go of (7 bytes), the settings load (18) and the
    // mode commands (5).
    *why = "the keyer was not loaded";
    return fake.waitLine(30, 5000);
}

// Types n characters one at a time, each on an idle line; the latency of
// each in microseconds, ending at the first that never reached the keyer.
static std::vector<double> typeOneByOne(Child *station, FakeKeyer &fake, int n)
{
    std::vector<double> latency;
    for (int i = 0; i < n && latency.size() == static_cast<size_t>(i); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const size_t before = fake.line().size();
        const auto typed = Clock::now();
        child_write(station, "key 4003 E\n");
        if (fake.waitLine(before + 1, 2000))
            latency.push_back(std::chrono::duration<double, std::micro>(fake.arrivals()[before] - typed).count());
    }
    return latency;
}

int main(int argc, char **argv)
{
    const int chars = bench_shortRun(argc, argv) ? 50 : 1000;
    ConfigHome home; // the station's configuration folder, inherited by it
    FakeKeyer fake;
    std::string why;
    if (!fake.start(&why))
        return fail(why.c_str());
    home.linkPort(1, fake.slavePath());
    Child station;
    const char *notOpen = nullptr;
    if (!openStation(&station, fake, &notOpen))
        return fail(notOpen);

    // The station reports every character it shows. While the characters are
    // typed, this thread alone reads all of it, so that the station never
    // waits on a full pipe; afterwards child_wait reads the rest.
    std::atomic<bool> typing{true};
    std::thread drain([&] {
        std::string line;
        while (typing)
            child_readLine(&station, &line, 100);
    });
    const std::vector<double> latency = typeOneByOne(&station, fake, chars);
    typing = false;
    drain.join();

    child_write(&station, "click 4080\n");
    child_closeInput(&station);
    if (child_wait(&station, 10000) != 0)
        return fail("vantrel-headless did not end cleanly");
    if (latency.size() != static_cast<size_t>(chars))
        return fail("a character never reached the keyer");
    std::printf("typed character to keyer line over %d characters: p50 %.0f us, p99 %.0f us, max %.0f us\n", chars,
                bench_percentile(latency, 0.50), bench_percentile(latency, 0.99), bench_percentile(latency, 1.0));
    return 0;
}
