// Reading control lines from a descriptor that poll() said is readable.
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
