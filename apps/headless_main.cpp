// vantrel-headless: the station with no window. Operator actions come as
// lines on standard input, and what the windows would show goes to standard
// output (platform/dialog_headless.h describes the lines).
#include "console/program.h"
#include "platform/dialog_headless.h"

#include <csignal>

int main()
{
    // A reader that goes away must not kill the station mid-way.
    std::signal(SIGPIPE, SIG_IGN);
    headless_install();
    return runProgram();
}
