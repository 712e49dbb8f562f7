// SPDX-License-Identifier: GPL-3.0-or-later
// The operating system's name from os-release.
#include "osname.h"

#include <fstream>
#include <iterator>

namespace {

const char *const osReleaseFiles[] = {"/etc/os-release", "/usr/lib/os-release"};
const char fallbackName[] = "Linux"; // what os-release says a missing NAME means

// The value after "KEY=": bare, or quoted with backslash escapes inside
// double quotes.
std::string unquote(const std::string &v)
{
    if (v.empty() || (v[0] != '"' && v[0] != '\''))
        return v;
    std::string out;
    for (size_t i = 1; i < v.size() && v[i] != v[0]; ++i) {
        if (v[0] == '"' && v[i] == '\\' && i + 1 < v.size())
            ++i;
        out += v[i];
    }
    return out;
}

// The name as the about box can show it: printable ASCII only, not too long.
std::string shown(const std::string &name)
{
    std::string out;
    for (char c : name)
        if (c >= ' ' && c <= '~' && out.size() < OS_NAME_MAX)
            out += c;
    return out.empty() ? fallbackName : out;
}

} // namespace

std::string os_nameFrom(const std::string &osRelease)
{
    size_t at = 0;
    while (at < osRelease.size()) {
        size_t end = osRelease.find('\n', at);
        if (end == std::string::npos)
            end = osRelease.size();
        const std::string line = osRelease.substr(at, end - at);
        if (line.rfind("NAME=", 0) == 0)
            return shown(unquote(line.substr(5)));
        at = end + 1;
    }
    return fallbackName;
}

std::string os_name()
{
    for (const char *path : osReleaseFiles) {
        std::ifstream in(path);
        if (in)
            return os_nameFrom(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    return fallbackName;
}
