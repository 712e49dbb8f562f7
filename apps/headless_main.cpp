// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-headless: the station with no window. Operator actions come as
// lines on standard input, and what the windows would show goes to standard
// output (platform/dialog_headless.h describes the lines). With --serve there
// is no operator: the station opens at start and runs until it is stopped,
// and standard output is its journal (station/journal.h).
#include "console/newkey.h"
#include "console/options.h"
#include "console/program.h"
#include "platform/dialog_headless.h"
#include "platform/stdfiles.h"
#include "station/journal.h"

#include <csignal>

int main(int argc, char **argv)
{
    stdfiles_keepOpen();
    // A reader that goes away must not kill the station mid-way.
    std::signal(SIGPIPE, SIG_IGN);
    const OptionSet set = {"vantrel-headless",
                           "The Vantrel station with no window: operator actions as lines on standard\n"
                           "input, what the window would show as lines on standard output.",
                           true};
    ProgramOptions opts;
    const OptionsOutcome outcome = options_read(argc, argv, set, false, &opts);
    if (outcome != OPTIONS_RUN)
        return outcome;
    if (!opts.newKey.empty())
        return newkey_run(opts);
    headless_install();
    if (!opts.serve)
        return runProgram(opts);
    // Unattended: a journal for the service manager in place of the output
    // lines, and no operator's input; the station opens at start (runProgram).
    journal_start();
    headless_keepJournal(journal_event, journal_flush);
    headless_runUnattended("");
    const int status = runProgram(opts);
    journal_event("Stopped: the keyer released, the link closed");
    return status;
}
