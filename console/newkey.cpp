// SPDX-License-Identifier: GPL-3.0-or-later
// Making a secure link key from the command line.
#include "newkey.h"

#include "link/linkkeys.h"
#include "platform/paths.h"

#include <cstdio>

int newkey_run(const ProgramOptions &opts)
{
    if (!opts.configDir.empty())
        paths_setConfigDir(opts.configDir);
    LinkKey key;
    std::string error;
    if (!keys_make(opts.newKey, &key, &error) || !keys_append(paths_linkKeys(), key, &error)) {
        std::fprintf(stderr, "vantrel-headless: --new-key: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", keys_line(key).c_str());
    return 0;
}
