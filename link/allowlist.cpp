// SPDX-License-Identifier: GPL-3.0-or-later
// The server's allow list: reading it, and asking it about a peer.
#include "allowlist.h"

#include "netsock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int ADDRESS_BITS = 32;

std::string trimmed(const std::string &s)
{
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return "";
    return s.substr(b, s.find_last_not_of(" \t\r") + 1 - b);
}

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

constexpr int NOT_A_FILE = -1; // a folder, FIFO or device in the file's place

// Reads the regular file at path whole: 0, NOT_A_FILE, or the errno that
// says why not. Without O_NONBLOCK a FIFO in the file's place would hold the
// open for good.
int readWholeFile(const std::string &path, std::string *text)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st;
    int err = fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : NOT_A_FILE;
    char chunk[4096];
    while (err == 0) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n > 0)
            text->append(chunk, static_cast<size_t>(n));
        else if (n == 0)
            break;
        else if (errno != EINTR)
            err = errno;
    }
    close(fd);
    return err;
}

} // namespace

void allow_parse(const std::string &text, AllowList *list, std::vector<AllowProblem> *problems)
{
    list->inUse = true;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string entryText = trimmed(line.substr(0, line.find('#')));
        AllowEntry entry;
        if (entryText.empty())
            continue;
        if (parseEntry(entryText, &entry))
            list->entries.push_back(entry);
        else
            problems->push_back({number, trimmed(line)});
    }
}

bool allow_load(const std::string &path, AllowList *list, std::vector<AllowProblem> *problems, std::string *error)
{
    *list = AllowList{};
    std::string text;
    const int err = readWholeFile(path, &text);
    if (err == ENOENT)
        return true;
    if (err != 0) {
        list->inUse = true;
        *error = err == NOT_A_FILE ? "not a regular file" : std::strerror(err);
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
