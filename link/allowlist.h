// SPDX-License-Identifier: GPL-3.0-or-later
// Who may connect to a server: the allow list, a text file of IPv4
// addresses and subnets, one a line:
//
//   # the control point at home, and the club's network
//   192.0.2.17
//   198.51.100.0/24
//
// An address is four decimal numbers with dots; "/N" (0 to 32) makes it a
// subnet of its first N bits. "#" starts a comment; blank lines count for
// nothing. A line that is none of these is malformed: it is reported and
// otherwise ignored.
//
// A missing file leaves the server open to every peer.
// A file that exists lets in only the peers it lists: one with no valid
// line, or anything in its place that cannot be read (a folder, a file
// without permission, a symbolic link to nothing), lets in nobody.
//
// Names: allow_*. Addresses in network byte order, as link/netsock.h has
// them. Thread context: the main thread (the link's set-up and accept).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AllowEntry {
    uint32_t net; // an address; with prefix < 32 any address in its subnet
    int prefix;   // 0 to 32
};

struct AllowList {
    bool inUse = false;              // the file exists: only the peers below may connect
    std::vector<AllowEntry> entries;
};

// A line of the file that is neither an entry, a comment nor blank.
struct AllowProblem {
    int line;         // from 1
    std::string text; // the line as it stands in the file
};

// Reads the entries of a file's text into *list (which is then in use);
// malformed lines go to *problems.
void allow_parse(const std::string &text, AllowList *list, std::vector<AllowProblem> *problems);
// Reads the file at path into *list. Returns false when the file exists but
// cannot be read; *error then says why, and the list is in use and empty.
// Only a missing file (nothing at path, not even a link) gives a list not in
// use.
bool allow_load(const std::string &path, AllowList *list, std::vector<AllowProblem> *problems, std::string *error);
// Whether a peer at addr may connect.
bool allow_permits(const AllowList &list, uint32_t addr);
