// SPDX-License-Identifier: GPL-3.0-or-later
// The server's allow list: reading it, and asking it about a peer.
#include "allowlist.h"

#include "netsock.h"
#include "textfile.h"

#include <cerrno>
#include <sstream>

namespace {

constexpr int ADDRESS_BITS = 32;

// A decimal number from 0 to most, without a sign or a leading zero.
bool plainNumber(const std::string &s, int most, int *value)
{
    if (s.empty() || s.size() > 3 || (s.size() > 1 && s[0] == '0'))
        return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return v <= most;
}

// Four decimal numbers of 0 to 255 with dots between. The system's reading
// of addresses also takes forms such as "10.1", octal and hexadecimal, which
// an allow list would take to mean something else than its writer did.
bool plainDotted(const std::string &s)
{
    std::istringstream in(s);
    std::string part;
    int parts = 0, value = 0;
    while (std::getline(in, part, '.'))
        if (++parts > 4 || !plainNumber(part, 255, &value))
            return false;
    return parts == 4 && s.back() != '.';
}

// One entry: "ADDRESS" or "ADDRESS/PREFIX".
bool parseEntry(const std::string &text, AllowEntry *entry)
{
    const size_t slash = text.find('/');
    const std::string address = text.substr(0, slash);
    entry->prefix = ADDRESS_BITS;
    if (slash != std::string::npos && !plainNumber(text.substr(slash + 1), ADDRESS_BITS, &entry->prefix))
        return false;
    return plainDotted(address) && net_parseDotted(address, &entry->net);
}

} // namespace

void allow_parse(const std::string &text, AllowList *list, std::vector<AllowProblem> *problems)
{
    list->inUse = true;
    textfile_entries(text, [&](int number, const std::string &entryText, const std::string &line) {
        AllowEntry entry;
        if (parseEntry(entryText, &entry))
            list->entries.push_back(entry);
        else
            problems->push_back({number, textfile_trimmed(line)});
    });
}

bool allow_load(const std::string &path, AllowList *list, std::vector<AllowProblem> *problems, std::string *error)
{
    *list = AllowList{};
    std::string text;
    const int err = textfile_read(path, &text, nullptr);
    if (err == ENOENT && !textfile_somethingThere(path))
        return true;
    if (err != 0) {
        list->inUse = true;
        *error = textfile_reason(err);
        return false;
    }
    allow_parse(text, list, problems);
    return true;
}

bool allow_permits(const AllowList &list, uint32_t addr)
{
    if (!list.inUse)
        return true;
    for (const AllowEntry &e : list.entries)
        if (net_inSubnet(addr, e.net, e.prefix))
            return true;
    return false;
}
