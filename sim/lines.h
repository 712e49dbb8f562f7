// SPDX-License-Identifier: GPL-3.0-or-later
// Lines on descriptors: reading control lines from a descriptor that poll()
// said is readable, and writing a line (an answer, a log line) whole.
#pragma once

#include <string>
#include <vector>

struct LineReader {
    int fd = -1;
    std::string pending; // bytes read after the last line break
};

// Reads what is there and appends every whole line to *lines (without its
// line break; a carriage return before it is dropped too). At the end of the
// input or on an error it also hands over an unfinished last line and
// returns false; the caller then stops reading this descriptor.
bool lines_read(LineReader *reader, std::vector<std::string> *lines);

// Writes text to fd whole, with as few write() calls as the descriptor
// allows (one for a short line). Failures are ignored: a reader that went
// away does not stop the keyer.
void lines_write(int fd, const std::string &text);
