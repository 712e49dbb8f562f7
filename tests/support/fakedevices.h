// SPDX-License-Identifier: GPL-3.0-or-later
// A fake /dev and /sys in a test's folder, for the listing of serial devices
// (platform/serialports.h) to find.
#pragma once

#include <string>
#include <vector>

// Lays out entries under root, each one line: "PATH" makes an empty file,
// "PATH -> TARGET" a symbolic link to TARGET, "PATH = TEXT" a file holding
// TEXT and a line break. PATH is relative to root; the folders on the way
// are made. False when one could not be made.
bool fakedevices_make(const std::string &root, const std::vector<std::string> &entries);
