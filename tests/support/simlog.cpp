// SPDX-License-Identifier: GPL-3.0-or-later
// Lines of zarnsim's byte log.
#include "simlog.h"

#include <sstream>

// Exactly two upper-case digits pass, so stoul cannot throw: "13" gives 0x13. Text after them is
// ignored, and the outputs stay untouched on false.
bool simlog_parse(const std::string &line, std::string *direction, uint8_t *byte, double *ms)
{
    std::istringstream in(line);
    double when;
    std::string dir, hex;
    if (!(in >> when >> dir >> hex) || (dir != "rx" && dir != "tx") || hex.size() != 2 ||
        hex.find_first_not_of("0123456789ABCDEF") != std::string::npos)
        return false;
    if (ms)
        *ms = when;
    *direction = dir;
    *byte = static_cast<uint8_t>(std::stoul(hex, nullptr, 16));
    return true;
}
