// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes, of any length, to a station as its configuration
// file, then has the operator go through everything that reads the record:
// Setup shown and Done pressed, each stored message in its editor and saved,
// Open (port, network and role as the file says), each message started,
// Clear, Close, the about box, Exit. Nothing may crash, leak or hang, and a
// file the station saves is always the whole 1824-byte record.
#include "fuzzstation.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

const char *const operatorLines =
    "click 4019\n"  // Setup shows every field
    "click 4067\n"  // Done tests, stores and saves them
    "click 2\n"     // Cancel, when a refused number kept Setup open
    "rclick 4002\nclick 1\n" // each message in its editor, saved
    "rclick 4004\nclick 1\n"
    "rclick 4005\nclick 1\n"
    "rclick 4006\nclick 1\n"
    "rclick 4008\nclick 1\n"
    "rclick 4007\nclick 1\n"
    "click 4011\n"  // Open
    "click 4002\nclick 4004\nclick 4005\nclick 4006\nclick 4008\nclick 4007\n"
    "click 4029\n"  // Clear
    "click 4011\n"  // Close
    "rclick 0\nclose\n"
    "click 4080\n"; // Exit

long long fileSize(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string file = fuzzstation_configFile();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
        if (!out)
            std::abort();
    }
    fuzzstation_run(operatorLines);
    const long long after = fileSize(file);
    if (after != static_cast<long long>(size) && after != 1824)
        std::abort(); // a save wrote part of a record
    return 0;
}
