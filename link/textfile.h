// SPDX-License-Identifier: GPL-3.0-or-later
// Reading one of the link's small text files (the allow list, the keys)
// whole, and telling a missing file from one that cannot be read.
//
// Thread context: any thread.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

// What stands in a regular file's place instead (a folder, FIFO or device).
inline constexpr int TEXTFILE_NOT_A_FILE = -1;

// Reads the regular file at path whole into *text: 0, TEXTFILE_NOT_A_FILE,
// or the errno that says why not. *mode gets the file's permission bits
// when mode is not null. A FIFO in the file's place does not hold the open.
int textfile_read(const std::string &path, std::string *text, mode_t *mode);
// Whether path names anything, a symbolic link to nothing among them: a file
// whose link lost its target was meant to be in force.
bool textfile_somethingThere(const std::string &path);
// The words for a textfile_read result other than 0.
std::string textfile_reason(int err);
// Calls take(number, entry, line) for each line of text (numbered from 1)
// that holds more than blanks and a comment ("#" to the line's end): entry
// is what stands before the comment, trimmed.
void textfile_entries(const std::string &text,
                      const std::function<void(int number, const std::string &entry, const std::string &line)> &take);
// The line without the blanks, tabs and carriage returns around it.
std::string textfile_trimmed(const std::string &line);
