// The main window as a real vantrel-headless process: start-up state, the
// ways it ends, and input it must refuse.
#include "station_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

TEST(MainWindowStartup, FreshConfigurationShowsClosedStationAndSpeed16)
{
    StationProcess st;
    ASSERT_TRUE(st.start());
    auto ctls = st.dump();
    EXPECT_EQ(ctls.size(), 27u);
    EXPECT_EQ(ctls[4078], "static 1 0 Local Zarn Closed");
    EXPECT_EQ(ctls[4079], "static 1 0 Remote Zarn Closed");
    EXPECT_EQ(ctls[4076], "static 1 0 No Network Connection");
    EXPECT_EQ(ctls[4012], "edit 1 0 16");
    EXPECT_EQ(ctls[4011], "button 1 0 Open");
    EXPECT_EQ(ctls[4054], "scrollbar 1 0 ");
    EXPECT_EQ(st.finish(), 0);
    struct stat sb;
    ASSERT_EQ(stat(st.configFile().c_str(), &sb), 0);
    EXPECT_EQ(sb.st_size, 1824);
}

TEST(MainWindowStartup, StoredSpeedZeroDisablesTheSpeedBox)
{
    StationProcess st;
    st.dir.writeConfig("\x01\0\0\0\x01\0\0\0\x00\x00", 10);
    ASSERT_TRUE(st.start());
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
    child_closeInput(&st.child);
    EXPECT_TRUE(st.expect("end 1001 0"));
    EXPECT_EQ(st.finish(), 0);
}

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
    EXPECT_EQ(ctls[4003], "edit 1 0 ");
    EXPECT_EQ(st.finish(), 0);
    std::string errors = st.errors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), static_cast<long>(std::size(bad))) << errors;
}

} // namespace
