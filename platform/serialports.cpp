// SPDX-License-Identifier: GPL-3.0-or-later
// The serial devices present: the by-id links, then the kernel's names.
#include "serialports.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// The kernel's kinds of serial device, in the order they are offered.
struct Kind {
    std::string_view prefix;
    bool needsUart; // listed only when sysfs shows a UART behind it
};
constexpr Kind kinds[] = {
    {"ttyUSB", false},
    {"ttyACM", false},
    {"ttyAMA", false},
    {"ttyS", true},
};

// The names of the entries of folder (links and devices alike), or none.
std::vector<std::string> entriesOf(const std::string &folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    return names;
}

// The number after prefix when name is prefix and digits only, else -1.
long numberAfter(std::string_view name, std::string_view prefix)
{
    if (!name.starts_with(prefix) || name.size() == prefix.size() || name.size() - prefix.size() > 9)
        return -1;
    long n = 0;
    for (char c : name.substr(prefix.size())) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// A UART is behind a ttyS port when its type in sysfs is known (not 0).
bool hasUart(const SerialRoots &roots, const std::string &name)
{
    std::ifstream type(roots.sys + "/class/tty/" + name + "/type");
    int t = 0;
    return type >> t && t != 0;
}

void addById(const SerialRoots &roots, std::vector<SerialDevice> *devices)
{
    const std::string folder = roots.dev + "/serial/by-id";
    std::vector<std::string> names = entriesOf(folder);
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        const std::string path = folder + "/" + name;
        std::error_code ec;
        const fs::path device = fs::canonical(path, ec);
        if (!ec)
            devices->push_back({name, path, device.filename().string()});
    }
}

void addKind(const SerialRoots &roots, const Kind &kind, const std::vector<std::string> &inDev,
             std::vector<SerialDevice> *devices)
{
    std::vector<std::pair<long, std::string>> found;
    for (const std::string &name : inDev)
        if (const long n = numberAfter(name, kind.prefix); n >= 0 && (!kind.needsUart || hasUart(roots, name)))
            found.emplace_back(n, name);
    std::sort(found.begin(), found.end());
    for (const auto &[n, name] : found)
        devices->push_back({name, roots.dev + "/" + name, name});
}

} // namespace

std::vector<SerialDevice> serialports_list(const SerialRoots &roots)
{
    std::vector<SerialDevice> devices;
    addById(roots, &devices);
    const std::vector<std::string> inDev = entriesOf(roots.dev);
    for (const Kind &kind : kinds)
        addKind(roots, kind, inDev, &devices);
    return devices;
}

SerialRoots serialports_systemRoots()
{
    const char *root = std::getenv("VANTREL_DEVICE_ROOT");
    if (!root || root[0] != '/')
        return SerialRoots{};
    return SerialRoots{std::string(root) + "/dev", std::string(root) + "/sys"};
}

std::string serialports_label(const SerialDevice &device)
{
    return device.kernel == device.name ? device.name : device.name + " (" + device.kernel + ")";
}
