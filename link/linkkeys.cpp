// SPDX-License-Identifier: GPL-3.0-or-later
// The secure link's keys file: reading, checking, making and adding keys.
#include "linkkeys.h"

#include "textfile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gnutls/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t NAME_MOST = 64;
constexpr mode_t OTHERS_MAY_USE = S_IRWXG | S_IRWXO; // the bits a keys file must not have

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool parseHexKey(const std::string &hex, LinkKey *key)
{
    if (hex.size() != 2 * LINK_KEY_BYTES)
        return false;
    for (size_t i = 0; i < LINK_KEY_BYTES; ++i) {
        const int hi = hexDigit(hex[2 * i]), lo = hexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        key->key[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return true;
}

// One key line (without its comment, trimmed): "" when it is a key, else
// what is wrong with it.
std::string parseLine(const std::string &text, const LinkKeys &keys, LinkKey *key)
{
    const size_t gap = text.find_first_of(" \t");
    key->name = text.substr(0, gap);
    const std::string hex = gap == std::string::npos ? "" : textfile_trimmed(text.substr(gap));
    if (!keys_nameValid(key->name))
        return "not a key name";
    if (!parseHexKey(hex, key))
        return "the key of " + key->name + " is not 64 hexadecimal digits";
    if (keys_find(keys, key->name))
        return "the name " + key->name + " is taken by an earlier line";
    return "";
}

std::string modeText(mode_t mode)
{
    char text[12];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Reads and checks the file at path that exists (or stands for one): ""
// when it may be used, else why not. Holding no key is left to the caller.
std::string readChecked(const std::string &path, LinkKeys *keys, std::vector<KeysProblem> *problems, int *err)
{
    std::string text;
    mode_t mode = 0;
    *err = textfile_read(path, &text, &mode);
    keys->inUse = true;
    if (*err != 0)
        return textfile_reason(*err);
    if (mode & OTHERS_MAY_USE)
        return "others may read or change it (mode " + modeText(mode) + "; chmod 600 " + path + ")";
    keys_parse(text, keys, problems);
    return "";
}

// Why the existing file at path cannot take key, or "" when it can.
std::string refusalToAdd(const std::string &path, const LinkKey &key)
{
    LinkKeys keys;
    std::vector<KeysProblem> problems;
    int err = 0;
    const std::string refusal = readChecked(path, &keys, &problems, &err);
    if (!refusal.empty())
        return refusal;
    if (keys_find(keys, key.name))
        return "the name " + key.name + " is taken already";
    return "";
}

// Writes all of text to fd.
bool writeAll(int fd, const std::string &text)
{
    size_t at = 0;
    while (at < text.size()) {
        const ssize_t n = write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += static_cast<size_t>(n);
    }
    return true;
}

// text without the line that holds the key of that name, or false when no
// line does. Every other line stays as it was, its line's end included.
bool withoutKey(const std::string &text, const std::string &name, std::string *rest)
{
    LinkKeys seen;
    bool found = false;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(at, next - at);
        LinkKey key;
        const std::string entry = textfile_trimmed(text.substr(at, std::min(end, text.find('#', at)) - at));
        const bool isKey = !entry.empty() && parseLine(entry, seen, &key).empty();
        if (isKey)
            seen.keys.push_back(key);
        if (isKey && !found && key.name == name)
            found = true;
        else
            *rest += line;
        at = next;
    }
    return found;
}

// Replaces the file at path by one that holds text, with the permissions
// mode: written beside it, then renamed over it.
std::string replaceFile(const std::string &path, const std::string &text, mode_t mode)
{
    const std::string fresh = path + ".new";
    const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return fresh + ": " + std::strerror(errno);
    const bool written = fchmod(fd, mode & 07777) == 0 && writeAll(fd, text) && fsync(fd) == 0;
    const int writeErr = errno;
    if (close(fd) != 0 || !written || rename(fresh.c_str(), path.c_str()) != 0) {
        const int err = written ? errno : writeErr;
        unlink(fresh.c_str());
        return path + ": " + std::strerror(err);
    }
    return "";
}

// Whether the file that fd has open ends in a line's end (or is empty).
bool endsInNewline(int fd)
{
    struct stat st;
    char last = '\n';
    return fstat(fd, &st) == 0 && (st.st_size == 0 || (pread(fd, &last, 1, st.st_size - 1) == 1 && last == '\n'));
}

} // namespace

void keys_parse(const std::string &text, LinkKeys *keys, std::vector<KeysProblem> *problems)
{
    keys->inUse = true;
    textfile_entries(text, [&](int number, const std::string &keyText, const std::string &) {
        LinkKey key;
        const std::string wrong = parseLine(keyText, *keys, &key);
        if (wrong.empty())
            keys->keys.push_back(key);
        else
            problems->push_back({number, wrong});
    });
}

bool keys_load(const std::string &path, LinkKeys *keys, std::vector<KeysProblem> *problems, std::string *error)
{
    *keys = LinkKeys{};
    int err = 0;
    *error = readChecked(path, keys, problems, &err);
    if (err == ENOENT && !textfile_somethingThere(path)) {
        *keys = LinkKeys{};
        error->clear();
        return true;
    }
    if (error->empty() && keys->keys.empty())
        *error = "it holds no key";
    if (error->empty())
        return true;
    keys->keys.clear();
    return false;
}

const LinkKey *keys_find(const LinkKeys &keys, const std::string &name)
{
    for (const LinkKey &k : keys.keys)
        if (k.name == name)
            return &k;
    return nullptr;
}

bool keys_nameValid(const std::string &name)
{
    if (name.empty() || name.size() > NAME_MOST)
        return false;
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("._-@", c))
            return false;
    return true;
}

bool keys_make(const std::string &name, LinkKey *key, std::string *error)
{
    if (!keys_nameValid(name)) {
        *error = "a key name is 1 to 64 letters, digits and . _ - @";
        return false;
    }
    key->name = name;
    if (gnutls_rnd(GNUTLS_RND_KEY, key->key.data(), key->key.size()) != 0) {
        *error = "no random bytes to be had";
        return false;
    }
    return true;
}

std::string keys_line(const LinkKey &key)
{
    static const char digits[] = "0123456789abcdef";
    std::string line = key.name + " ";
    for (const uint8_t b : key.key) {
        line += digits[b >> 4];
        line += digits[b & 0xF];
    }
    return line;
}

bool keys_remove(const std::string &path, const std::string &name, std::string *error)
{
    std::error_code ec;
    const std::string file = std::filesystem::is_symlink(path, ec) ? std::filesystem::weakly_canonical(path, ec).string() : path;
    std::string text;
    mode_t mode = 0;
    if (const int err = textfile_read(file, &text, &mode); err != 0) {
        *error = path + ": " + textfile_reason(err);
        return false;
    }
    if (mode & OTHERS_MAY_USE) {
        *error = path + ": others may read or change it (mode " + modeText(mode) + "; chmod 600 " + path + ")";
        return false;
    }
    std::string rest;
    if (!withoutKey(text, name, &rest)) {
        *error = path + ": it holds no key named " + name;
        return false;
    }
    *error = replaceFile(file, rest, mode);
    return error->empty();
}

bool keys_append(const std::string &path, const LinkKey &key, std::string *error)
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty() && !std::filesystem::exists(folder, ec) && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        *error = folder.string() + ": " + std::strerror(errno);
        return false;
    }
    // A new file is made for its owner alone; O_EXCL makes sure that it is
    // this call that made it, so nobody else's file gets the key.
    int fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        const std::string refusal = refusalToAdd(path, key);
        if (!refusal.empty()) {
            *error = path + ": " + refusal;
            return false;
        }
        fd = open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    }
    if (fd < 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = writeAll(fd, (endsInNewline(fd) ? "" : "\n") + keys_line(key) + "\n");
    const int writeErr = errno;
    if (close(fd) != 0 || !written) {
        *error = path + ": " + std::strerror(written ? errno : writeErr);
        return false;
    }
    return true;
}
