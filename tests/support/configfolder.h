// SPDX-License-Identifier: GPL-3.0-or-later
// Configuration folders for tests: a fresh $XDG_CONFIG_HOME whose vantrel/
// folder holds a station's configuration file and its port links.
#pragma once

#include "bytes.h"
#include "tempdir.h"

#include <cstddef>
#include <string>

// A fresh folder to be a station's $XDG_CONFIG_HOME, removed at the end. The
// vantrel/ folder inside is made on demand: a station's first start makes it
// itself.
struct ConfigFolder : TempDir {
    std::string vantrelDir() const { return path + "/vantrel"; }
    std::string configFile() const { return vantrelDir() + "/vantrel.cfg"; }
    std::string linkKeysFile() const { return vantrelDir() + "/link.keys"; }
    // The link through which port n opens its device.
    std::string portLink(int n) const { return vantrelDir() + "/com" + std::to_string(n); }

    // Makes the vantrel/ folder, if it is not there yet.
    void make() const;
    // Writes size bytes from data as the configuration file, making the
    // folder first.
    void writeConfig(const void *data, size_t size) const;
    // The configuration file's bytes; none when there is no file.
    Bytes readConfig() const;
    // Points port n at target with a symbolic link made afresh, making the
    // folder first; the link's path, or "" when it could not be made.
    std::string linkPort(int n, const std::string &target) const;
};

// A configuration folder that is this process's $XDG_CONFIG_HOME while the
// object lives, its vantrel/ folder made; the variable is restored at the end.
class ConfigHome : public ConfigFolder {
public:
    ConfigHome();
    ~ConfigHome();
    ConfigHome(const ConfigHome &) = delete;
    ConfigHome &operator=(const ConfigHome &) = delete;

private:
    std::string saved;
    bool hadSaved;
};
