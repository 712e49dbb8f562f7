// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel: the station console with its windows on Qt Widgets.
#include "console/options.h"
#include "console/program.h"
#include "platform/qt/dialog_qt.h"
#include "platform/stdfiles.h"

#include <QApplication>
#include <csignal>

int main(int argc, char **argv)
{
    stdfiles_keepOpen();
    // A peer or pipe that goes away must not kill the station mid-way.
    std::signal(SIGPIPE, SIG_IGN);
    const OptionSet set = {"vantrel", "The Vantrel station console.", false};
    ProgramOptions opts;
    // --help and --version answer without a display; Qt's options are
    // passed over here and taken by QApplication, which leaves the rest.
    OptionsOutcome outcome = options_read(argc, argv, set, true, &opts);
    if (outcome != OPTIONS_RUN)
        return outcome;
    QApplication app(argc, argv);
    // The desktop entry installed with the program: its name and icon in a
    // Wayland session's task list.
    QGuiApplication::setDesktopFileName(QStringLiteral("vantrel"));
    outcome = options_read(argc, argv, set, false, &opts);
    if (outcome != OPTIONS_RUN)
        return outcome;
    qtdlg_install();
    return runProgram(opts);
}
