// SPDX-License-Identifier: GPL-3.0-or-later
// Fake device folders for tests.
#include "fakedevices.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

bool makeOne(const std::string &root, const std::string &entry)
{
    // A mark that is missing gives npos, the largest size_t, so the smaller position is the first
    // mark present; with neither, substr takes the whole entry as PATH.
    const size_t arrow = entry.find(" -> "), equals = entry.find(" = ");
    const size_t end = std::min(arrow, equals);
    // PATH must not begin with a slash, or operator/ would drop root.
    const fs::path path = fs::path(root) / entry.substr(0, end);
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec)
        return false;
    if (arrow != std::string::npos) {
        // The target need not exist; a relative one resolves from the link's own folder.
        fs::create_symlink(entry.substr(arrow + 4), path, ec);
        return !ec;
    }
    std::ofstream file(path);
    if (equals != std::string::npos)
        file << entry.substr(equals + 3) << '\n';
    return static_cast<bool>(file);
}

} // namespace

bool fakedevices_make(const std::string &root, const std::vector<std::string> &entries)
{
    // The first failure ends the loop and leaves earlier entries in place.
    for (const std::string &entry : entries)
        if (!makeOne(root, entry))
            return false;
    return true;
}
