// SPDX-License-Identifier: GPL-3.0-or-later
// The server's allow list: which lines are entries, which are malformed, which
// peers an entry lets in, and what a missing or unreadable file means.
#include "link/allowlist.h"
#include "support/tempdir.h"

#include <arpa/inet.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

uint32_t address(const char *dotted)
{
    in_addr a{};
    EXPECT_EQ(inet_pton(AF_INET, dotted, &a), 1) << dotted;
    return a.s_addr;
}

struct LineCase {
    const char *name;
    const char *line;
    bool entry;         // an entry (else blank, a comment or malformed)
    bool malformed;     // reported
    const char *inside; // an address the entry lets in
    const char *outside; // one it keeps out
};

const LineCase lineCases[] = {
    {"Address", "192.0.2.17", true, false, "192.0.2.17", "192.0.2.18"},
    {"Subnet", "198.51.100.0/24", true, false, "198.51.100.250", "198.51.101.1"},
    {"HostBitsInASubnet", "198.51.100.77/24", true, false, "198.51.100.1", "198.51.99.1"},
    {"WholeSubnetOfLoopback", "127.0.0.0/8", true, false, "127.0.0.2", "128.0.0.1"},
    {"PrefixThirtyTwo", "10.0.0.1/32", true, false, "10.0.0.1", "10.0.0.2"},
    {"PrefixZeroLetsAllIn", "0.0.0.0/0", true, false, "203.0.113.9", nullptr},
    {"BlanksAndCommentAround", "  \t10.1.2.3   # the club  ", true, false, "10.1.2.3", "10.1.2.4"},
    {"CarriageReturnAtTheEnd", "10.1.2.3\r", true, false, "10.1.2.3", "10.1.2.4"},
    {"Blank", "   \t", false, false, nullptr, nullptr},
    {"Comment", "# 10.0.0.1", false, false, nullptr, nullptr},
    {"HostName", "control.example.org", false, true, nullptr, nullptr},
    {"ShortForm", "10.1", false, true, nullptr, nullptr},
    {"OctalLooking", "010.0.0.1", false, true, nullptr, nullptr},
    {"Hexadecimal", "0x0A.0.0.1", false, true, nullptr, nullptr},
    {"PartOver255", "10.0.0.256", false, true, nullptr, nullptr},
    {"FiveParts", "10.0.0.1.5", false, true, nullptr, nullptr},
    {"TrailingDot", "10.0.0.1.", false, true, nullptr, nullptr},
    {"PrefixOver32", "10.0.0.0/33", false, true, nullptr, nullptr},
    {"EmptyPrefix", "10.0.0.0/", false, true, nullptr, nullptr},
    {"SignedPrefix", "10.0.0.0/+8", false, true, nullptr, nullptr},
    {"TwoWords", "10.0.0.1 10.0.0.2", false, true, nullptr, nullptr},
    {"Ipv6", "::1", false, true, nullptr, nullptr},
    {"Broadcast", "255.255.255.255", false, true, nullptr, nullptr},
};

class AllowLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(AllowLine, IsReadAsItsWriterMeantIt)
{
    const LineCase &c = GetParam();
    AllowList list;
    std::vector<AllowProblem> problems;
    allow_parse(std::string("# first line\n") + c.line + "\n", &list, &problems);
    EXPECT_TRUE(list.inUse);
    EXPECT_EQ(list.entries.size(), c.entry ? 1u : 0u);
    ASSERT_EQ(problems.size(), c.malformed ? 1u : 0u);
    if (c.malformed) {
        EXPECT_EQ(problems[0].line, 2);
        EXPECT_EQ(problems[0].text, c.line);
    }
    if (c.inside) {
        EXPECT_TRUE(allow_permits(list, address(c.inside)));
    }
    if (c.outside) {
        EXPECT_FALSE(allow_permits(list, address(c.outside)));
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, AllowLine, ::testing::ValuesIn(lineCases),
                         [](const auto &row) { return std::string(row.param.name); });

// A malformed line costs only itself: the entries around it stand.
TEST(AllowList, MalformedLineLeavesTheOthers)
{
    AllowList list;
    std::vector<AllowProblem> problems;
    allow_parse("10.0.0.1\nnonsense\n10.0.0.2", &list, &problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, 2);
    EXPECT_TRUE(allow_permits(list, address("10.0.0.1")));
    EXPECT_TRUE(allow_permits(list, address("10.0.0.2")));
    EXPECT_FALSE(allow_permits(list, address("10.0.0.3")));
}

// What lies in the file's place. No file lets everyone in; a file with no
// entry, and one that cannot be read, let nobody in: the operator asked for
// a list, and a list that says nothing allows nothing. One that cannot be
// read says why.
struct PlaceCase {
    const char *name;
    void (*make)(const std::string &path);
    bool loaded;       // allow_load succeeds
    bool inUse;        // the list is in force
    bool permitsAPeer; // it lets 127.0.0.1 in
    const char *error; // when not loaded
};

const PlaceCase placeCases[] = {
    {"Missing", [](const std::string &) {}, true, false, true, ""},
    {"NoEntry", [](const std::string &p) { std::ofstream(p) << "# nobody yet\n"; }, true, true, false, ""},
    {"Folder", [](const std::string &p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); }, false, true, false,
     "not a regular file"},
    {"LinkToNothing", [](const std::string &p) { ASSERT_EQ(symlink((p + ".gone").c_str(), p.c_str()), 0); },
     false, true, false, "No such file or directory"},
    {"LinkToItself", [](const std::string &p) { ASSERT_EQ(symlink(p.c_str(), p.c_str()), 0); }, false, true,
     false, "Too many levels of symbolic links"},
};

class AllowFile : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(AllowFile, DecidesWhoMayConnect)
{
    const PlaceCase &c = GetParam();
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(c.make(dir / "allow"));
    AllowList list;
    std::vector<AllowProblem> problems;
    std::string error;
    EXPECT_EQ(allow_load(dir / "allow", &list, &problems, &error), c.loaded);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(list.inUse, c.inUse);
    EXPECT_EQ(allow_permits(list, address("127.0.0.1")), c.permitsAPeer);
}

INSTANTIATE_TEST_SUITE_P(Places, AllowFile, ::testing::ValuesIn(placeCases),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
