// SPDX-License-Identifier: GPL-3.0-or-later
// The keyed log in-process, in a folder of its own: which lines it writes
// from what the send box shows, and when; each line begins with its time in
// UTC.
#include "console/keyedlog.h"
#include "platform/paths.h"
#include "support/tempdir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace {

// Runs each table row as a small script against the keyed log and compares the file it leaves with
// the expected lines. A Step's Op selects the keyedlog call and its text supplies the argument, or
// just a length for UNSENT. The log's switch and folder belong to the process, not to the fixture,
// so each case points the log at its own temporary folder before switching it on and switches it
// off afterwards.
enum Op { SENT, UNSENT, LOG, TICK, FLUSH, OFF };

struct Step {
    Op op;
    std::string text; // SENT, LOG: the text; UNSENT: as many characters as it has
};

struct LogCase {
    const char *name;
    std::vector<Step> steps;
    std::vector<std::string> lines; // the file's lines without their times
};

// In the tick row, the first two ticks each follow new text and leave the line open; the third
// finds nothing new and ends it, so K starts a second line.
const LogCase logCases[] = {
    {"TextKeyedWithoutAPauseIsOneLine", {{SENT, "CQ"}, {SENT, " DE"}, {FLUSH, ""}}, {"sent: CQ DE"}},
    {"ALineEndsAfterATickWithNothingNew", {{SENT, "CQ"}, {TICK, ""}, {SENT, " DE"}, {TICK, ""}, {TICK, ""}, {SENT, "K"}, {FLUSH, ""}},
     {"sent: CQ DE", "sent: K"}},
    {"TokensAsTheSendBoxShowsThem", {{SENT, "TU"}, {SENT, "[W02]"}, {SENT, "K"}, {FLUSH, ""}}, {"sent: TU[W02]K"}},
    {"BackspaceTakesFromTheOpenLine", {{SENT, "CQX"}, {UNSENT, "X"}, {SENT, " DE"}, {FLUSH, ""}}, {"sent: CQ DE"}},
    {"BackspaceAfterTheLineWasWrittenIsNoted", {{SENT, "AB"}, {FLUSH, ""}, {UNSENT, "B"}, {UNSENT, "[W02]"}},
     {"sent: AB", "took back: 1 character", "took back: 5 characters"}},
    {"ConnectLogLinesEachOnTheirOwn",
     {{LOG, "\r\nopenComm: "}, {LOG, "\r\nAttach local Zarn: "}, {LOG, "Echo Mismatch"}, {LOG, "\r\nThe keyer's port: /dev/x"}, {FLUSH, ""}},
     {"log: openComm: ", "log: Attach local Zarn: Echo Mismatch", "log: The keyer's port: /dev/x"}},
    {"TheConnectLogEndsASentLineAndTheOtherWayRound", {{SENT, "CQ"}, {LOG, "\r\nConnected"}, {SENT, "DE"}, {FLUSH, ""}},
     {"sent: CQ", "log: Connected", "sent: DE"}},
    {"SeveralLinesInOneText", {{LOG, "\r\nOne\r\nTwo"}, {FLUSH, ""}}, {"log: One", "log: Two"}},
    {"NothingOnceItIsOff", {{SENT, "CQ"}, {OFF, ""}, {SENT, "DE"}, {LOG, "\r\nLog"}, {FLUSH, ""}}, {"sent: CQ"}},
    {"NothingWrittenForNothingKeyed", {{TICK, ""}, {FLUSH, ""}, {LOG, "\r\n"}, {FLUSH, ""}}, {}},
};

class KeyedLog : public ::testing::TestWithParam<LogCase> {
protected:
    TempDir dir;
    void SetUp() override { paths_setConfigDir(dir.path); }
    // Runs before dir is destroyed, and also after a failed ASSERT, so the log is off while its
    // folder still exists.
    void TearDown() override { keyedlog_setOn(false); }
};

TEST_P(KeyedLog, WritesWhatWasKeyedAndTheConnectLog)
{
    keyedlog_setOn(true);
    for (const Step &s : GetParam().steps) {
        switch (s.op) {
        case SENT: keyedlog_sent(s.text); break;
        // Counts shown characters, not keyed units: "[W02]" takes back 5.
        case UNSENT: keyedlog_unsent(static_cast<int>(s.text.size())); break;
        case LOG: keyedlog_logText(s.text); break;
        case TICK: keyedlog_tick(); break;
        case FLUSH: keyedlog_flush(); break;
        case OFF: keyedlog_setOn(false); break;
        }
    }
    EXPECT_EQ(keyedlog_path(), dir.path + "/keyed.log");
    // A missing or empty file yields no lines, which is what the last row expects.
    std::ifstream in(keyedlog_path());
    std::vector<std::string> lines;
    const std::regex stamped(R"re(\d{4}-\d\d-\d\d \d\d:\d\d:\d\dZ (.*))re");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        // The whole line must match, so a line without a time stamp or with a stray carriage
        // return stops the test here.
        ASSERT_TRUE(std::regex_match(line, m, stamped)) << line;
        lines.push_back(m[1]);
    }
    EXPECT_EQ(lines, GetParam().lines);
}

// Row names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, KeyedLog, ::testing::ValuesIn(logCases),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
