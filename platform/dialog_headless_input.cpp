// SPDX-License-Identifier: GPL-3.0-or-later
// Standard input cut into the headless backend's command lines.
#include "dialog_headless_input.h"

#include "dialog_headless_controls.h"

#include <cerrno>
#include <unistd.h>

namespace {

constexpr size_t MAX_LINE = 64 * 1024; // the longest input line taken, before its newline

// The input on its way to lines.
struct Input {
    int fd = 0;            // standard input; -1 when the lines are fixed: nothing is read
    std::string buf;       // bytes read; the next line begins at start
    size_t start = 0;
    size_t scanned = 0;    // buf holds no newline from start up to here
    bool skipping = false; // a line too long to take is dropped up to its newline
    bool eof = false;      // standard input has ended
};
Input input;

HlClock::time_point pauseUntil; // "sleep": no line is taken before this

void complainLongLine() { hl_complain("input line longer than " + std::to_string(MAX_LINE) + " bytes skipped"); }

// A line still without its newline that is already too long: reported once,
// and its bytes dropped now and until its newline.
void dropLongPartialLine()
{
    if (!input.skipping && input.buf.size() - input.start <= MAX_LINE)
        return;
    if (!input.skipping)
        complainLongLine();
    input.skipping = true;
    input.buf.clear();
    input.start = input.scanned = 0;
}

} // namespace

void hlin_useLines(const std::string &commands)
{
    input = Input{};
    input.fd = -1;
    input.buf = commands;
}

bool hlin_takeLine(std::string *line)
{
    for (;;) {
        const size_t nl = input.buf.find('\n', input.scanned);
        if (nl == std::string::npos) {
            input.scanned = input.buf.size();
            dropLongPartialLine();
            return false;
        }
        const size_t begin = input.start;
        input.start = input.scanned = nl + 1;
        if (input.skipping) {
            input.skipping = false;
        } else if (nl - begin > MAX_LINE) {
            complainLongLine();
        } else {
            line->assign(input.buf, begin, nl - begin);
            if (!line->empty() && line->back() == '\r')
                line->pop_back();
            return true;
        }
    }
}

int hlin_fd() { return input.eof ? -1 : input.fd; }

// The lines already taken leave the buffer first.
void hlin_read()
{
    input.buf.erase(0, input.start);
    input.scanned -= input.start;
    input.start = 0;
    char chunk[4096];
    ssize_t n = read(input.fd, chunk, sizeof chunk);
    if (n > 0) {
        input.buf.append(chunk, static_cast<size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        input.eof = true;
        if (!input.buf.empty())
            input.buf += '\n';
    }
}

bool hlin_ended() { return input.eof; }

void hlin_pause(int ms) { pauseUntil = HlClock::now() + std::chrono::milliseconds(ms); }

HlClock::time_point hlin_pauseEnd() { return pauseUntil; }

bool hlin_paused() { return HlClock::now() < pauseUntil; }
