// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: the programs' options, their usage and version.
#include "options.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace {

// Both options that take a value are constants because options_read matches each name twice: as a
// whole argument, and with "=" behind it as a prefix.
constexpr std::string_view CONFIG_DIR = "--config-dir";
constexpr std::string_view NEW_KEY = "--new-key";

void printUsage(const OptionSet &set)
{
    std::printf("Usage: %s [OPTION]...\n%s\n\nOptions:\n", set.program, set.summary);
    // The same flag decides in options_read whether these two are taken, so the help lists them
    // just where they work.
    if (set.headless)
        std::printf("  --serve             run unattended: press Open at start, read nothing from\n"
                    "                      standard input, end as Exit does on SIGTERM or SIGINT\n"
                    "  --new-key NAME      make a secure link key named NAME, add it to link.keys\n"
                    "                      in the configuration folder and print it once\n");
    std::printf("  --config-dir DIR    keep the configuration (vantrel.cfg, the port links comN,\n"
                "                      the allow list, link.keys) in DIR instead of\n"
                "                      $XDG_CONFIG_HOME/vantrel\n"
                "  --help              show this help and exit\n"
                "  --version           show the version and exit\n");
    if (!set.headless)
        std::printf("\nQt's own options (-platform, -style, ...) are taken as well.\n");
}

// The version, then who holds the copyright and the licence, as GNU
// programs print them.
void printVersion(const OptionSet &set)
{
    std::printf("%s %s\n"
                "Copyright (C) 2026 The Vantrel developers\n"
                "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
                "This is free software: you are free to change and redistribute it.\n"
                "There is NO WARRANTY, to the extent permitted by law.\n",
                set.program, VANTREL_VERSION);
}

// Hands back OPTIONS_BAD so that options_read can report and leave in one return statement.
OptionsOutcome refuse(const OptionSet &set, const std::string &why)
{
    std::fprintf(stderr, "%s: %s (see %s --help)\n", set.program, why.c_str(), set.program);
    return OPTIONS_BAD;
}

// The folder given with --config-dir, made absolute so that it does not
// depend on the working folder; false when there is none.
bool takeConfigDir(std::string_view value, ProgramOptions *opts)
{
    if (value.empty())
        return false;
    // Normalising works on the text alone, so the folder need not exist yet. In /home/op,
    // "conf/../st/" becomes "/home/op/st/".
    opts->configDir = std::filesystem::absolute(std::filesystem::path(value)).lexically_normal().string();
    // Normalising keeps a trailing slash; it is dropped here, except from the root folder "/",
    // which would otherwise become empty.
    if (opts->configDir.size() > 1 && opts->configDir.back() == '/')
        opts->configDir.pop_back();
    return true;
}

} // namespace

OptionsOutcome options_read(int argc, char **argv, const OptionSet &set, bool othersAllowed, ProgramOptions *opts)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Answered as soon as it is reached: an argument refused earlier on the line wins over it,
        // and those behind it are not looked at.
        if (arg == "--help") {
            printUsage(set);
            return OPTIONS_DONE;
        }
        if (arg == "--version") {
            printVersion(set);
            return OPTIONS_DONE;
        }
        // Without set.headless this falls through to the last branch, like an option nobody knows.
        if (arg == "--serve" && set.headless) {
            opts->serve = true;
        } else if (arg == NEW_KEY && set.headless) {
            // The count is tested first, since argv[argc] is a null pointer. An empty name is
            // refused because an empty newKey means that no key was asked for.
            if (i + 1 == argc || !argv[i + 1][0])
                return refuse(set, "--new-key needs a name");
            opts->newKey = argv[++i];
        } else if (arg.starts_with(std::string(NEW_KEY) + "=") && set.headless) {
            // NEW_KEY has 9 characters, so "--new-key=ab" is cut at 10, behind the "=", and leaves
            // "ab".
            opts->newKey = arg.substr(NEW_KEY.size() + 1);
            if (opts->newKey.empty())
                return refuse(set, "--new-key needs a name");
        } else if (arg == CONFIG_DIR) {
            if (i + 1 == argc || !takeConfigDir(argv[i + 1], opts))
                return refuse(set, "--config-dir needs a folder");
            // Steps over the folder, which would otherwise be read as the next argument.
            ++i;
        } else if (arg.starts_with(std::string(CONFIG_DIR) + "=")) {
            if (!takeConfigDir(arg.substr(CONFIG_DIR.size() + 1), opts))
                return refuse(set, "--config-dir needs a folder");
        } else if (!othersAllowed) {
            return refuse(set, (arg.starts_with("-") ? "unknown option '" : "unexpected argument '") + std::string(arg) + "'");
        }
    }
    // An option given twice keeps its last value.
    return OPTIONS_RUN;
}
