// SPDX-License-Identifier: GPL-3.0-or-later
// Configuration folders for tests.
#include "configfolder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

// Makes, fills and reads a station's configuration folder, and points XDG_CONFIG_HOME at it while
// a ConfigHome lives.
void ConfigFolder::make() const { mkdir(vantrelDir().c_str(), 0755); }

void ConfigFolder::writeConfig(const void *data, size_t size) const
{
    make();
    // The unnamed stream closes at the end of the statement, so the file is complete on return.
    std::ofstream(configFile(), std::ios::binary | std::ios::trunc)
        .write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
}

Bytes ConfigFolder::readConfig() const
{
    std::ifstream f(configFile(), std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::string ConfigFolder::linkPort(int n, const std::string &target) const
{
    make();
    const std::string link = portLink(n);
    // symlink fails on an existing name, so an earlier link goes first.
    unlink(link.c_str());
    return symlink(target.c_str(), link.c_str()) == 0 ? link : "";
}

ConfigHome::ConfigHome()
{
    const char *old = std::getenv("XDG_CONFIG_HOME");
    // Keeps a variable set to nothing apart from one not set.
    hadSaved = old != nullptr;
    saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    make();
}

// Runs before TempDir's destructor, so the variable is restored first.
ConfigHome::~ConfigHome()
{
    if (hadSaved)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}
