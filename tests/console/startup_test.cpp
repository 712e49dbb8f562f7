// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as a real vantrel-headless process: start-up state, the
// ways it ends, and input it must refuse.
#include "station_process.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Each test runs its own station, writes command lines to its standard input and checks either an
// exact output line or the controls that dump returns. Three parameterized suites share one test
// body per table: ways to end, line endings and line lengths. Tests that count error lines call
// finish first, because only after the exit is standard error complete. In a dump entry the
// control's text follows the kind and two flags, so an empty text leaves a trailing space.
TEST(MainWindowStartup, FreshConfigurationShowsClosedStationAndSpeed16)
{
    StationProcess st;
    ASSERT_TRUE(st.start());
    auto ctls = st.dump();
    EXPECT_EQ(ctls.size(), 30u);
    EXPECT_EQ(ctls[4067], "static 1 0 "); // break-in mark
    EXPECT_EQ(ctls[4066], "static 1 0 "); // tune mark
    EXPECT_EQ(ctls[4069], "static 1 0 "); // secure link mark
    EXPECT_EQ(ctls[4078], "static 1 0 Local Zarn Closed");
    EXPECT_EQ(ctls[4079], "static 1 0 Remote Zarn Closed");
    EXPECT_EQ(ctls[4076], "static 1 0 No Network Connection");
    EXPECT_EQ(ctls[4012], "edit 1 0 16");
    EXPECT_EQ(ctls[4011], "button 1 0 Open");
    EXPECT_EQ(ctls[4054], "scrollbar 1 0 ");
    EXPECT_EQ(st.finish(), 0);
    // The size is taken after the exit, so a file written as late as the shutdown is measured too.
    struct stat sb;
    ASSERT_EQ(stat(st.configFile().c_str(), &sb), 0);
    EXPECT_EQ(sb.st_size, 1824);
}

TEST(MainWindowStartup, StoredSpeedZeroDisablesTheSpeedBox)
{
    StationProcess st;
    // The length is given because the literal holds zero bytes: 4 + 4 + 2 make ten, while a C
    // string length would stop at 1.
    st.dir.writeConfig("\x01\0\0\0\x01\0\0\0\x00\x00", 10);
    ASSERT_TRUE(st.start());
    // This wait comes before dump, which reads past lines that are not ctl lines and drops them.
    EXPECT_TRUE(st.expect("enable 1001 4012 0"));
    auto ctls = st.dump();
    EXPECT_EQ(ctls[4012], "edit 0 0 ");
    EXPECT_EQ(st.finish(), 0);
}

struct EndCase {
    const char *name;
    const char *input; // what the operator does
};

const EndCase endCases[] = {
    {"ExitButton", "click 4080\n"},
    {"CloseBox", "close\n"},
    {"EndOfInput", ""},
};

class MainWindowEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(MainWindowEnd, EndsTheProgramWithStatusZero)
{
    StationProcess st;
    ASSERT_TRUE(st.start());
    child_write(&st.child, GetParam().input);
    // In the EndOfInput row nothing was written, so this close alone ends the station.
    child_closeInput(&st.child);
    EXPECT_TRUE(st.expect("end 1001 0"));
    EXPECT_EQ(st.finish(), 0);
}

// Row names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Ways, MainWindowEnd, ::testing::ValuesIn(endCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(MainWindowStartup, MalformedLinesGetOneErrorLineEachAndChangeNothing)
{
    StationProcess st;
    ASSERT_TRUE(st.start());
    const char *bad[] = {
        "frobnicate",        // unknown command
        "click",             // no id
        "click abc",         // not a number
        "click 9999",        // no such control
        "click 4078",        // a label cannot be clicked
        "key 4003 \\q",      // bad escape
        "key 4003 \\x4",     // short hex escape
        "scroll 4054 sideways",
        "select 4003 0",     // not a list
        "sleep soon",
        "dump now",
    };
    for (const char *line : bad)
        st.send(line);
    auto ctls = st.dump();
    EXPECT_EQ(ctls[4078], "static 1 0 Local Zarn Closed");
    // Still empty, so neither key line with a bad escape typed the part before its error.
    EXPECT_EQ(ctls[4003], "edit 1 0 ");
    EXPECT_EQ(st.finish(), 0);
    std::string errors = st.errors();
    // Eleven bad lines must give eleven newlines; two messages for one line, or none, change the
    // count.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), static_cast<long>(std::size(bad))) << errors;
}

struct LineEndCase {
    const char *name;
    const char *input;
};

const LineEndCase lineEnds[] = {
    {"Newline", "set 4012 33\ndump\n"},
    {"CarriageReturnNewline", "set 4012 33\r\ndump\r\n"},
    {"LastLineWithoutNewline", "set 4012 33\ndump"},
};

class InputLineEnd : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(InputLineEnd, EndsACommand)
{
    StationProcess st;
    ASSERT_TRUE(st.start());
    // Written directly, since send would add a newline and undo the LastLineWithoutNewline row.
    child_write(&st.child, GetParam().input);
    child_closeInput(&st.child);
    // The match is exact, so a carriage return kept as part of the text would fail it.
    EXPECT_TRUE(st.expect("ctl 1001 4012 edit 1 0 33"));
    EXPECT_EQ(st.finish(), 0);
    EXPECT_EQ(st.errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Ends, InputLineEnd, ::testing::ValuesIn(lineEnds),
                         [](const auto &row) { return std::string(row.param.name); });

struct LongLineCase {
    const char *name;
    size_t length; // of the line, before its newline
    int errors;    // error lines it gets
};

constexpr size_t KB = 1024;

// The limit counts the line without its newline: 64 * 1024 = 65536 bytes pass, 65537 do not.
const LongLineCase longLines[] = {
    {"SixtyFourKilobytesIsTaken", 64 * KB, 0},
    {"OneByteMoreIsSkipped", 64 * KB + 1, 1},
    {"SeventyKilobytesIsSkipped", 70 * KB, 1},
    {"FortyMegabytesIsSkipped", 40 * KB * KB, 1},
};

class InputLineLength : public ::testing::TestWithParam<LongLineCase> {};

TEST_P(InputLineLength, OverSixtyFourKilobytesGetsOneErrorLineAndTheNextCommandRuns)
{
    const LongLineCase &c = GetParam();
    StationProcess st;
    ASSERT_TRUE(st.start());
    const std::string set = "set 4003 ";
    // The command itself counts towards the length: "set 4003 " is 9 bytes, so 65536 leaves 65527
    // fillers. A row shorter than 9 would wrap the unsigned subtraction.
    const std::string filler(c.length - set.size(), 'x');
    child_write(&st.child, set + filler + "\n");
    st.send("set 4012 33");
    auto ctls = st.dump();
    EXPECT_EQ(ctls[4012], "edit 1 0 33");
    const std::string box = "edit 1 0 " + (c.errors ? std::string() : filler);
    // Compared inside EXPECT_TRUE so that a failure prints two sizes instead of the whole filler.
    EXPECT_TRUE(ctls[4003] == box) << "the send box's dump line has " << ctls[4003].size() << " bytes, not " << box.size();
    EXPECT_EQ(st.finish(), 0);
    const std::string errors = st.errors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), c.errors) << errors.substr(0, 200);
}

INSTANTIATE_TEST_SUITE_P(Lengths, InputLineLength, ::testing::ValuesIn(longLines),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
