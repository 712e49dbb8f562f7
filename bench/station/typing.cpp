// Typed character to keyer line: from a character entering vantrel-headless
// ("key 4003 E") until the byte can be read at the keyer's end of the
// pseudo-terminal, over 1000 characters, with a fake keyer on port 1.
#include "fakekeyer.h"
#include "support/child.h"
#include "support/configfolder.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

static double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

static int fail(const char *what)
{
    std::fprintf(stderr, "typing benchmark: %s\n", what);
    return 1;
}

int main()
{
    ConfigHome home; // the station's configuration folder, inherited by it
    FakeKeyer fake;
    std::string why;
    if (!fake.start(&why))
        return fail(why.c_str());
    home.linkPort(1, fake.slavePath());

    Child station;
    if (!child_start(&station, {programPath("vantrel-headless")}) || !child_waitLine(&station, "open 1001", 5000))
        return fail("vantrel-headless did not start");
    // Open, then a dump: its last line shows that the Open press is over.
    child_write(&station, "click 4011\ndump\n");
    if (!child_waitLine(&station, "text 1001 4078 Local Zarn2 V23 OnLine", 5000) ||
        !child_waitLine(&station, "ctl 1001 4080", 5000, true))
        return fail("the keyer did not open");
    // The settings load (18 bytes) and the two mode commands.
    if (!fake.waitLine(22, 5000))
        return fail("the keyer was not loaded");

    // The station reports every character it shows; read it all so that it
    // never waits on a full pipe.
    std::atomic<bool> done{false};
    std::thread drain([&] {
        std::string line;
        while (!done)
            child_readLine(&station, &line, 100);
    });

    constexpr int CHARS = 1000;
    std::vector<double> latency;
    for (int i = 0; i < CHARS && latency.size() == static_cast<size_t>(i); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const size_t before = fake.line().size();
        const auto typed = Clock::now();
        child_write(&station, "key 4003 E\n");
        if (fake.waitLine(before + 1, 2000))
            latency.push_back(std::chrono::duration<double, std::micro>(fake.arrivals()[before] - typed).count());
    }
    child_write(&station, "click 4080\n");
    child_closeInput(&station);
    const int status = child_wait(&station, 10000);
    done = true;
    drain.join();
    if (latency.size() != CHARS)
        return fail("a character never reached the keyer");
    std::printf("typed character to keyer line over %d characters: p50 %.0f us, p99 %.0f us, max %.0f us\n", CHARS,
                percentile(latency, 0.50), percentile(latency, 0.99), percentile(latency, 1.0));
    return status == 0 ? 0 : fail("vantrel-headless did not end cleanly");
}
