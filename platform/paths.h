// SPDX-License-Identifier: GPL-3.0-or-later
// Where this program keeps its files.
//
// The configuration folder is $XDG_CONFIG_HOME/vantrel, or ~/.config/vantrel
// when XDG_CONFIG_HOME is unset, empty or not an absolute path. It holds the
// station configuration and, optionally, the links comN that name serial
// devices, the server's allow list and the secure link's keys. A folder named on the command line
// (--config-dir) takes the place of all of it.
//
// Thread context: paths_setConfigDir at start-up, before any other thread
// runs; the rest from any thread.
#pragma once

#include <string>

std::string paths_configDir();
// The secure link's keys file (link/linkkeys.h) in the configuration folder.
std::string paths_linkKeys();
// From now on the configuration folder is dir (an absolute path).
void paths_setConfigDir(const std::string &dir);
// Where one of the program's own read-only files, such as its help page,
// lies: beside the running program in a build tree, otherwise in the data
// folder of the tree it is installed in (<prefix>/share/vantrel), wherever
// that tree was installed.
std::string paths_programFile(const std::string &name);
