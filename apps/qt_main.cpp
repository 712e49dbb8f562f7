// vantrel: the station console with its windows on Qt Widgets.
#include "console/program.h"
#include "platform/qt/dialog_qt.h"

#include <QApplication>
#include <csignal>

int main(int argc, char **argv)
{
    // A peer or pipe that goes away must not kill the station mid-way.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    qtdlg_install();
    return runProgram();
}
