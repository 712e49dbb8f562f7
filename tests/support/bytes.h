// SPDX-License-Identifier: GPL-3.0-or-later
// Bytes on a line, and how failure messages show them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// "55 17": bytes as a readable transcript.
std::string hexText(const Bytes &bytes);
// The parts one after the other.
Bytes concat(std::initializer_list<Bytes> parts);
