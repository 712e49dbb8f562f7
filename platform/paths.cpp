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

std::string paths_programDir()
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}
