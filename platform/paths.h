// Where this program keeps its files.
//
// The configuration folder is $XDG_CONFIG_HOME/vantrel, or ~/.config/vantrel
// when XDG_CONFIG_HOME is unset, empty or not an absolute path. It holds the
// station configuration and, optionally, the links comN that name serial
// devices.
#pragma once

#include <string>

std::string paths_configDir();
// The folder that holds the running program.
std::string paths_programDir();
