// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the link's small text files.
#include "textfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

// Loads a small text file and cuts it into entries: textfile_read fills a string, textfile_entries
// passes each of its lines through textfile_trimmed, and textfile_reason words a failed read.
int textfile_read(const std::string &path, std::string *text, mode_t *mode)
{
    // Without O_NONBLOCK a FIFO in the file's place would hold the open for good.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st;
    // Testing the open descriptor, not the path, means the file checked is the one read.
    int err = fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : TEXTFILE_NOT_A_FILE;
    if (err == 0 && mode)
        *mode = st.st_mode & 07777;
    char chunk[4096];
    while (err == 0) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        // Text is appended, so what *text held stays, and a read failing midway leaves the earlier
        // chunks there.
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

bool textfile_somethingThere(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string textfile_reason(int err) { return err == TEXTFILE_NOT_A_FILE ? "not a regular file" : std::strerror(err); }

std::string textfile_trimmed(const std::string &line)
{
    const size_t b = line.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return "";
    // For " ab " b is 1 and the last kept index 2, so the length is 2 + 1 - 1 = 2.
    return line.substr(b, line.find_last_not_of(" \t\r") + 1 - b);
}

void textfile_entries(const std::string &text,
                      const std::function<void(int number, const std::string &entry, const std::string &line)> &take)
{
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Without a "#" find gives npos and substr keeps the whole line.
        const std::string entry = textfile_trimmed(line.substr(0, line.find('#')));
        if (!entry.empty())
            take(number, entry, line);
    }
}
