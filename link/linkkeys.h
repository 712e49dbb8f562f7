// SPDX-License-Identifier: GPL-3.0-or-later
// The secure link's keys: the file link.keys in the configuration folder,
// one key a line:
//
//   # the control point at home
//   home 3f9c...e1   (64 hexadecimal digits: 256 bits)
//
// A name is 1 to 64 letters, digits and ". _ - @"; it travels as the key's
// identity in the handshake. "#" starts a comment; blank lines count for
// nothing; a line that is none of these, or names a key twice, is reported
// and otherwise ignored.
//
// A remote side's file lists every control point that may key it; a control
// point's holds the one key it presents (the first, when there are more).
// Without the file the link is plain. The file must be readable and
// writable by its owner alone (mode 0600): one that its group or others may
// read or write is refused, and so is one that cannot be read, or that holds
// no key.
//
// Names: keys_*. Thread context: any thread; one list at a time per caller.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t LINK_KEY_BYTES = 32;

struct LinkKey {
    std::string name;
    std::array<uint8_t, LINK_KEY_BYTES> key{};
};

struct LinkKeys {
    bool inUse = false; // the file exists: the link is secure
    std::vector<LinkKey> keys;
};

// A line of the file that is not a key, a comment or blank.
struct KeysProblem {
    int line;         // from 1
    std::string text; // what is wrong with it (the key itself is never shown)
};

// Reads the keys of a file's text into *keys (which is then in use); lines
// that are not keys go to *problems.
void keys_parse(const std::string &text, LinkKeys *keys, std::vector<KeysProblem> *problems);
// Reads the file at path. Returns false when the file exists but is refused;
// *error then says why, and *keys is in use and empty. Only a missing file
// (nothing at path, not even a link) gives keys not in use.
bool keys_load(const std::string &path, LinkKeys *keys, std::vector<KeysProblem> *problems, std::string *error);
// The key of that name, or null.
const LinkKey *keys_find(const LinkKeys &keys, const std::string &name);
// Whether name may name a key.
bool keys_nameValid(const std::string &name);
// A new random key of that name; false when the name is not valid or no
// random bytes could be had (*error says which).
bool keys_make(const std::string &name, LinkKey *key, std::string *error);
// One line of the file for key: "NAME HEX", without the line's end.
std::string keys_line(const LinkKey &key);
// Adds key as a line at the end of the file at path. A new file is created
// with mode 0600 (and its folder with 0700); an existing one must pass the
// checks of keys_load and not hold the name already. False with *error
// otherwise.
bool keys_append(const std::string &path, const LinkKey &key, std::string *error);
// Takes the key of that name out of the file at path: its line goes, and
// every other line (comments, other keys, lines that are no keys) stays as
// it was. The file must pass the checks of keys_load and hold the name. It
// is replaced whole by a new file of the same permissions (through a
// symbolic link in its place, the file the link leads to), so that a reader
// finds the old keys or the new ones. A file left without a key refuses
// every link, until a key is added or the file is removed. False with
// *error otherwise.
bool keys_remove(const std::string &path, const std::string &name, std::string *error);
