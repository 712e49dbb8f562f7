// SPDX-License-Identifier: GPL-3.0-or-later
// The console's own settings file.
#include "consoleconf.h"

#include "platform/paths.h"

#include <cstdio>
#include <fstream>
#include <sstream>

std::string consoleConf_path() { return paths_configDir() + "/console.conf"; }

ConsoleConf consoleConf_load()
{
    ConsoleConf conf;
    std::ifstream in(consoleConf_path());
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "keyed-log") {
            std::string value;
            words >> value;
            conf.keyedLog = value == "on";
        } else if (key == "window") {
            DlgPlace p;
            int maximised = 0;
            if (words >> p.x >> p.y >> p.w >> p.h >> maximised && p.w > 0 && p.h > 0) {
                p.maximised = maximised != 0;
                conf.window = p;
                conf.placed = true;
            }
        }
    }
    return conf;
}

bool consoleConf_save(const ConsoleConf &conf)
{
    std::ostringstream text;
    text << "# Vantrel's console: what vantrel.cfg has no room for\n";
    text << "keyed-log " << (conf.keyedLog ? "on" : "off") << "\n";
    if (conf.placed) {
        const DlgPlace &p = conf.window;
        text << "window " << p.x << ' ' << p.y << ' ' << p.w << ' ' << p.h << ' ' << (p.maximised ? 1 : 0) << "\n";
    }
    const std::string path = consoleConf_path();
    const std::string fresh = path + ".new";
    {
        std::ofstream out(fresh, std::ios::trunc);
        out << text.str();
        out.flush();
        if (!out)
            return false;
    }
    if (std::rename(fresh.c_str(), path.c_str()) != 0) {
        std::remove(fresh.c_str());
        return false;
    }
    return true;
}
