// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary input lines to a whole station on the headless backend:
// the line protocol's reader and escapes, every dialog of the station and
// the editing of typed characters. Each run starts from a first-start
// configuration and ends at Exit; nothing may crash, leak or hang.
#include "fuzzstation.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::remove(fuzzstation_configFile().c_str());
    fuzzstation_run(std::string(reinterpret_cast<const char *>(data), size));
    return 0;
}
