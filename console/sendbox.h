// SPDX-License-Identifier: GPL-3.0-or-later
// What the send box holds, as runs of text from its start to its end: text
// that was keyed (typed text and message runs: what Backspace may take
// back), the connect log, and the line breaks that keep keyed text off a
// log line. The box itself holds only characters; this record says which of
// them were keyed, so that a Backspace takes the newest keyed characters,
// also when connect log text came after them, and keyed text after a log
// line starts a line of its own.
//
// Places count from the box's end, which stay where they are when a bounded
// box drops its oldest text; the record keeps no more than the box does.
//
// Thread context: one owner (the main window's view, on the main thread).
#pragma once

#include <string>
#include <vector>

class SendBoxRuns {
public:
    // The record covers at most the box's most characters (dlg_tail).
    explicit SendBoxRuns(int boxMost) : most(boxMost) {}

    // Where the characters a take-back removes lie: length of them,
    // followed by `after` characters to the box's end.
    struct Span {
        int after = 0;
        int length = 0;
    };

    // Connect log text was appended at the box's end.
    void logged(const std::string &text);
    // What goes at the box's end before keyed text: a line break when the
    // box ends with a log line left open, which the record takes as given;
    // else "".
    std::string beforeKeyed();
    // Keyed text was appended at the box's end.
    void keyed(const std::string &text);
    // The newest count keyed characters, which leave the record: their span
    // (shorter, or empty, when the newest keyed run holds fewer). When they
    // were the last keyed text at the box's end after a line break of
    // beforeKeyed, the break goes with them.
    Span takeBack(int count);
    // The box was emptied.
    void cleared();

private:
    enum Kind { KEYED, LOG, BREAK };
    struct Run {
        Kind kind;
        int length;
    };
    void append(Kind kind, const std::string &text);

    std::vector<Run> runs; // oldest first, none empty
    int total = 0;         // the characters of all runs
    bool lineOpen = false; // the box ends with a log line that did not end its line
    int most;              // the box's most characters
};
