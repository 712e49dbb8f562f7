// SPDX-License-Identifier: GPL-3.0-or-later
// The operating system's name, as the machine's os-release file gives it.
//
// os-release (/etc/os-release, else /usr/lib/os-release) holds lines
// KEY=VALUE, the value bare or in single or double quotes, with backslash
// escapes inside double quotes. NAME is the system's name ("Debian
// GNU/Linux"); a file without NAME, or no file, means "Linux".
//
// Thread context: any thread.
#pragma once

#include <string>

// The name from the first os-release file that can be read.
std::string os_name();
// The name that the os-release text names: at most OS_NAME_MAX printable
// characters, so that it fits a line of the about box.
std::string os_nameFrom(const std::string &osRelease);

inline constexpr size_t OS_NAME_MAX = 40;
