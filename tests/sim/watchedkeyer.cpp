// SPDX-License-Identifier: GPL-3.0-or-later
// zarnsim with its byte log and outputs' timeline followed.
#include "watchedkeyer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

// Runs the simulator with its byte log and its outputs' timeline followed, so a test can set bytes
// against key changes. start comes first; the time lookups do not wait, so a send or another wait
// should precede them.
const std::vector<std::string> kModelB = {"--model", "B", "--start-delay", "0"};

bool WatchedKeyer::start(const std::vector<std::string> &args)
{
    std::vector<std::string> all = {"--log", "-", "--outputs", dir / "outputs"};
    all.insert(all.end(), args.begin(), args.end());
    if (!keyer.start(all, dir / "stderr"))
        return false;
    // zarnsim opened both files before it printed its terminal's path.
    const bool followed = log.follow(dir / "stderr") && outputs.follow(dir / "outputs");
    EXPECT_TRUE(followed) << "cannot follow zarnsim's files";
    return followed;
}

bool WatchedKeyer::send(const Bytes &bytes)
{
    keyer.send(bytes);
    // Compares running totals, not this call's bytes, so earlier traffic counts on both sides.
    const bool ok = log.waitFor([&] { return log.bytes("rx").size() >= keyer.sent; }, 5000);
    EXPECT_TRUE(ok) << "zarnsim did not take " << hexText(bytes);
    return ok;
}

bool WatchedKeyer::waitChanges(const std::string &output, size_t count, int timeoutMs)
{
    // The line at start is counted too: two changes need three lines.
    return outputs.waitFor([&] { return outputs.of(output).size() >= count + 1; }, timeoutMs);
}

double WatchedKeyer::rxTime(uint8_t b)
{
    const Bytes &bytes = log.bytes("rx");
    // The test precedes the decrement, so the unsigned index stops after 0 and an empty log gives
    // -1.
    for (size_t i = bytes.size(); i-- > 0;)
        if (bytes[i] == b)
            return log.times("rx")[i];
    return -1;
}

double WatchedKeyer::txTime(uint8_t b)
{
    const Bytes &bytes = log.bytes("tx");
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == b)
            return log.times("tx")[i];
    return -1;
}

bool WatchedKeyer::waitNotes(const std::string &text, size_t count, int timeoutMs)
{
    return log.waitFor(
        [&] {
            // Each poll recounts all notes, so the count must restart at zero.
            size_t found = 0;
            for (const std::string &n : log.notes())
                found += n.find(text) != std::string::npos ? 1 : 0;
            return found >= count;
        },
        timeoutMs);
}

std::string keyPattern(const std::vector<OutputChange> &lines)
{
    std::string text;
    // Index 0 is the line at start; with nothing after it the text is empty.
    for (size_t i = 1; i < lines.size(); ++i) {
        text += lines[i].value ? "down" : "up";
        if (i + 1 < lines.size()) {
            char span[32];
            // Rounding to a thousandth hides subtraction residue; %g then keeps six digits, so
            // 1234.567 prints as 1234.57.
            std::snprintf(span, sizeof span, " %g, ", std::round((lines[i + 1].ms - lines[i].ms) * 1000) / 1000);
            text += span;
        }
    }
    return text;
}
