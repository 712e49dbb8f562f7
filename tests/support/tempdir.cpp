// SPDX-License-Identifier: GPL-3.0-or-later
// Fresh folders for tests.
#include "tempdir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

// Creates a uniquely named folder in the system's temporary directory and deletes it on
// destruction.
TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "vantrel-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path = tmpl;
}

TempDir::~TempDir()
{
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}
