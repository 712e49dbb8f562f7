// SPDX-License-Identifier: GPL-3.0-or-later
// Bytes as readable transcripts, and joined.
#include "bytes.h"

#include <cstdio>

// Shows bytes as two-digit hex with single spaces between, so 5 and 160 give "05 A0" and no bytes
// give an empty string, and joins byte runs in order.
std::string hexText(const Bytes &bytes)
{
    std::string text;
    for (uint8_t b : bytes) {
        char h[4];
        std::snprintf(h, sizeof h, "%02X", b);
        text += (text.empty() ? "" : " ") + std::string(h);
    }
    return text;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}
