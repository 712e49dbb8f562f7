// SPDX-License-Identifier: GPL-3.0-or-later
// Where this program keeps its files.
#include "paths.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace {

std::string chosenConfigDir; // the folder named on the command line; empty: the usual one

} // namespace

void paths_setConfigDir(const std::string &dir) { chosenConfigDir = dir; }

std::string paths_configDir()
{
    if (!chosenConfigDir.empty())
        return chosenConfigDir;
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/vantrel";
    const char *home = std::getenv("HOME");
    if (!home || !home[0]) {
        const passwd *pw = getpwuid(getuid());
        home = pw && pw->pw_dir ? pw->pw_dir : "/";
    }
    return std::string(home) + "/.config/vantrel";
}

std::string paths_linkKeys() { return paths_configDir() + "/link.keys"; }

std::string paths_programFile(const std::string &name)
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path programDir = ec ? std::filesystem::path(".") : exe.parent_path();
    const std::filesystem::path beside = programDir / name;
    if (std::filesystem::exists(beside, ec))
        return beside.string();
    // VANTREL_DATA_FROM_BIN: the data folder seen from the programs' folder,
    // as the build was configured to install them ("../share/vantrel").
    return (programDir / VANTREL_DATA_FROM_BIN / name).lexically_normal().string();
}
