// SPDX-License-Identifier: GPL-3.0-or-later
// zarnsim's outputs' timeline, followed.
#include "simoutputs.h"

#include <limits>
#include <sstream>

bool simoutputs_parse(const std::string &line, OutputChange *change)
{
    std::istringstream in(line);
    OutputChange c;
    std::string rest;
    // A fourth word makes the line invalid, so the second read has to fail.
    if (!(in >> c.ms >> c.output >> c.value) || (in >> rest) || (c.value != 0 && c.value != 1) ||
        (c.output != "key" && c.output != "ptt" && c.output != "tune"))
        return false;
    *change = c;
    return true;
}

bool SimOutputsFollower::follow(const std::string &path)
{
    changes.clear();
    // The handler holds this object's address, so the object must stay in place while it follows.
    return file.follow(path, [this](const std::string &line) {
        OutputChange c;
        if (simoutputs_parse(line, &c))
            changes.push_back(c);
    });
}

const std::vector<OutputChange> &SimOutputsFollower::transitions()
{
    // Later reads add to the same vector, which can invalidate iterators into it.
    file.readNew();
    return changes;
}

std::vector<OutputChange> SimOutputsFollower::of(const std::string &output)
{
    std::vector<OutputChange> mine;
    for (const OutputChange &c : transitions())
        if (c.output == output)
            mine.push_back(c);
    return mine;
}

bool SimOutputsFollower::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    // Each look reads new lines into changes before done() is asked, so done() can judge by the
    // queries here.
    return file.waitFor(done, timeoutMs);
}

int SimOutputsFollower::valueAt(const std::string &output, double ms)
{
    // The last change at or before ms wins: with key 1 at 10 and key 0 at 60, 30 gives 1, 60 gives
    // 0, and 5 gives -1 for not yet known.
    int value = -1;
    for (const OutputChange &c : of(output))
        if (c.ms <= ms)
            value = c.value;
    return value;
}

bool SimOutputsFollower::roseWithin(const std::string &output, double fromMs, double toMs)
{
    // Both bounds count; an output already at 1 before fromMs has not risen within the span.
    for (const OutputChange &c : of(output))
        if (c.value == 1 && c.ms >= fromMs && c.ms <= toMs)
            return true;
    return false;
}

bool SimOutputsFollower::roseAfter(const std::string &output, double ms)
{
    return roseWithin(output, ms, std::numeric_limits<double>::infinity());
}

double SimOutputsFollower::lastChange(const std::string &output)
{
    const std::vector<OutputChange> mine = of(output);
    // No change at all gives -1.
    return mine.empty() ? -1 : mine.back().ms;
}
