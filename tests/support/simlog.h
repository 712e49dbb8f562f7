// SPDX-License-Identifier: GPL-3.0-or-later
// zarnsim's byte log (--log): one line per byte that crossed its line, such
// as "0.743 rx 13", read back by the tests and benchmarks that use it.
#pragma once

#include <cstdint>
#include <string>

// One line of the log: the byte and its direction, "rx" (the program sent it
// to the keyer) or "tx" (the keyer sent it), and when it is given, its time
// in milliseconds on zarnsim's clock; false for any other line, such as one
// of zarnsim's diagnostics.
bool simlog_parse(const std::string &line, std::string *direction, uint8_t *byte, double *ms = nullptr);
