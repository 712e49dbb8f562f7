// SPDX-License-Identifier: GPL-3.0-or-later
// A vantrel-headless station run by a test: its own configuration folder,
// its command lines, its output lines and its error lines.
#pragma once

#include "support/child.h"
#include "support/configfolder.h"

#include <map>
#include <string>
#include <vector>

// The first line of a serving station's journal: its Open has begun.
inline const std::string SERVE_FIRST_LINE = "--------------Begin Connect Log------------";

struct StationProcess {
    ConfigFolder dir; // XDG_CONFIG_HOME of the station
    Child child;
    bool serving = false; // started with --serve: it reads no input, and its output is its journal
    // A command that runs the station (its program and arguments follow),
    // such as one that gives it a namespace of its own; empty: none.
    std::vector<std::string> launcher;

    // A station still running at the end of a test is ended (finish) and
    // must exit with status 0: a crash, a hang, or a sanitizer's report
    // fails the test that caused it.
    ~StationProcess();

    std::string configFile() const { return dir.configFile(); }
    std::string errFile() const { return dir / "stderr.txt"; }

    // Starts the station with args on its command line, extraEnv in its
    // environment (XDG_CONFIG_HOME is dir, and the serial devices present
    // none, unless extraEnv sets XDG_CONFIG_HOME or VANTREL_DEVICE_ROOT) and
    // input as its standard input; false when it did not come up.
    bool start(const std::vector<std::string> &args = {}, ChildInput input = CHILD_INPUT_PIPE,
               const std::vector<std::string> &extraEnv = {});
    void send(const std::string &line) { child_write(&child, line + "\n"); }
    // Waits for an exact output line.
    bool expect(const std::string &line, int timeoutMs = 5000) { return child_waitLine(&child, line, timeoutMs); }
    // Waits for an append line to control id of the main window for each
    // piece (escaped as the lines show it), in order.
    bool expectAppends(int id, const std::vector<std::string> &pieces);
    // The topmost dialog's controls by id, each "KIND ENABLED CHECKED TEXT";
    // lastId is the id of the dialog's last control (the main window's Exit).
    std::map<int, std::string> dump(int lastId = 4080);
    // Sends dump and returns the id of the dialog that answers (the topmost),
    // as the dump's first line names it; "" when none answered.
    std::string topDialog();
    // Ends input (a serving station: sends SIGTERM, as its service manager
    // stops it) and waits for the exit status.
    int finish();
    // Sends signal sig and waits for the exit status; its input stays open.
    int stopWith(int sig);
    // What the station wrote to standard error.
    std::string errors() const;
};
