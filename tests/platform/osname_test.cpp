// SPDX-License-Identifier: GPL-3.0-or-later
// The operating system's name from os-release texts: quoting, escapes, the
// first NAME, what stays out of the about box's line, and the fallback.
#include "platform/osname.h"

#include <gtest/gtest.h>

namespace {

// Each row hands an os-release text straight to os_nameFrom and compares the whole result, so
// those cases don't depend on the host; only the last test asks os_name about the real machine.
struct OsNameCase {
    const char *name;
    const char *osRelease;
    const char *expected;
};

// LongNameCut feeds 52 letters and expects the first 40. In ControlCharactersDropped only the
// escape byte goes, and the printable "[31m" after it stays.
const OsNameCase osNameCases[] = {
    {"DoubleQuoted", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nID=debian\n", "Debian GNU/Linux"},
    {"Bare", "ID=fedora\nNAME=Fedora\n", "Fedora"},
    {"SingleQuoted", "NAME='Arch Linux'\n", "Arch Linux"},
    {"EscapesInDoubleQuotes", "NAME=\"My \\\"Own\\\" OS\"\n", "My \"Own\" OS"},
    {"PrettyNameIsNotTheName", "PRETTY_NAME=\"Ubuntu 24.04 LTS\"\n", "Linux"},
    {"NoNewlineAtTheEnd", "NAME=Alpine Linux", "Alpine Linux"},
    {"FirstNameCounts", "NAME=First\nNAME=Second\n", "First"},
    {"ControlCharactersDropped", "NAME=\"Odd\x1b[31mOS\"\n", "Odd[31mOS"},
    {"EmptyNameMeansLinux", "NAME=\"\"\n", "Linux"},
    {"EmptyFileMeansLinux", "", "Linux"},
    {"LongNameCut", "NAME=ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ\n", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN"},
};

class OsName : public ::testing::TestWithParam<OsNameCase> {};

TEST_P(OsName, ComesFromTheNameLine)
{
    const OsNameCase &c = GetParam();
    EXPECT_EQ(os_nameFrom(c.osRelease), c.expected);
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, OsName, ::testing::ValuesIn(osNameCases),
                         [](const auto &row) { return std::string(row.param.name); });

// The name differs between hosts, so only its presence can be checked.
TEST(OsNameOfThisMachine, IsNeverEmpty) { EXPECT_FALSE(os_name().empty()); }

} // namespace
