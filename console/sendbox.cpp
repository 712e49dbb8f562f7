// SPDX-License-Identifier: GPL-3.0-or-later
// The send box's keyed text, connect log and line breaks.
#include "sendbox.h"

#include <algorithm>

namespace {

constexpr char LINE_BREAK[] = "\r\n";

} // namespace

void SendBoxRuns::append(Kind kind, const std::string &text)
{
    if (text.empty())
        return;
    const int length = static_cast<int>(text.size());
    if (!runs.empty() && runs.back().kind == kind && kind != BREAK)
        runs.back().length += length;
    else
        runs.push_back({kind, length});
    total += length;
    // Text older than the box's most is gone from the box too.
    while (total - runs.front().length >= most) {
        total -= runs.front().length;
        runs.erase(runs.begin());
    }
}

void SendBoxRuns::logged(const std::string &text)
{
    append(LOG, text);
    if (!text.empty())
        lineOpen = text.back() != '\n';
}

std::string SendBoxRuns::beforeKeyed()
{
    if (!lineOpen)
        return "";
    append(BREAK, LINE_BREAK);
    lineOpen = false;
    return LINE_BREAK;
}

void SendBoxRuns::keyed(const std::string &text)
{
    append(KEYED, text);
    if (!text.empty())
        lineOpen = false;
}

SendBoxRuns::Span SendBoxRuns::takeBack(int count)
{
    Span span;
    auto run = runs.end();
    while (run != runs.begin() && std::prev(run)->kind != KEYED)
        span.after += (--run)->length;
    if (run == runs.begin() || count <= 0)
        return Span{};
    const auto keyedRun = std::prev(run);
    span.length = std::min(count, keyedRun->length);
    keyedRun->length -= span.length;
    total -= span.length;
    if (keyedRun->length > 0)
        return span;
    // The run is gone: a line break that only led to it goes too, and the
    // log line before it is open again.
    auto gone = runs.erase(keyedRun);
    if (span.after == 0 && gone != runs.begin() && std::prev(gone)->kind == BREAK) {
        span.length += std::prev(gone)->length;
        total -= std::prev(gone)->length;
        runs.erase(std::prev(gone));
        lineOpen = true;
    }
    return span;
}

void SendBoxRuns::cleared()
{
    runs.clear();
    total = 0;
    lineOpen = false;
}
