// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh folder for one test, removed with everything in it at the end.
#pragma once

#include <string>

struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    // path + "/" + name
    std::string operator/(const std::string &name) const { return path + "/" + name; }
};
