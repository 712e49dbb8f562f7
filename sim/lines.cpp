// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing lines.
#include "lines.h"

#include <cerrno>
#include <unistd.h>

// A control line is short; a longer run without a line break is cut here so
// that nobody can make zarnsim hold unbounded input.
static constexpr size_t kMaxLine = 4096;

static void takeLine(LineReader *reader, size_t length, size_t skip, std::vector<std::string> *lines)
{
    std::string line = reader->pending.substr(0, length);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    lines->push_back(line);
    reader->pending.erase(0, length + skip);
}

bool lines_read(LineReader *reader, std::vector<std::string> *lines)
{
    char buf[1024];
    ssize_t n = read(reader->fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    if (n > 0)
        reader->pending.append(buf, static_cast<size_t>(n));
    for (size_t nl; (nl = reader->pending.find('\n')) != std::string::npos;)
        takeLine(reader, nl, 1, lines);
    if (reader->pending.size() >= kMaxLine)
        takeLine(reader, reader->pending.size(), 0, lines);
    if (n > 0)
        return true;
    if (!reader->pending.empty())
        takeLine(reader, reader->pending.size(), 0, lines);
    return false;
}

void lines_write(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}
