// SPDX-License-Identifier: GPL-3.0-or-later
// Both programs as processes: their command lines (usage, version, what
// they refuse), and the desktop program's end on SIGTERM and SIGINT on the
// offscreen platform, with a configuration folder named on its command line.
#include "support/child.h"
#include "support/eventually.h"
#include "support/tempdir.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

namespace {

const char *const programs[] = {
    "vantrel-headless",
#if VANTREL_WITH_DESKTOP
    "vantrel",
#endif
};

// A program run to its end: its exit status, output and error lines.
struct Outcome {
    int status = -1;
    std::vector<std::string> out;
    std::vector<std::string> err; // only the program's own, "NAME: ..."
};

Outcome run(const std::string &program, const std::vector<std::string> &args)
{
    const TempDir dir; // an empty configuration home, should it start
    std::vector<std::string> argv = {programPath(program)};
    argv.insert(argv.end(), args.begin(), args.end());
    Child c;
    Outcome r;
    if (!child_start(&c, argv, {"XDG_CONFIG_HOME=" + dir.path, "QT_QPA_PLATFORM=offscreen"}, dir / "stderr",
                     CHILD_INPUT_CLOSED))
        return r;
    r.status = child_wait(&c, 10000);
    r.out = c.lines;
    std::ifstream err(dir / "stderr");
    // Qt may warn about its surroundings (a missing runtime folder) on its own.
    for (std::string line; std::getline(err, line);)
        if (line.rfind(program + ": ", 0) == 0)
            r.err.push_back(line);
    return r;
}

bool contains(const std::vector<std::string> &lines, const std::string &text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string &l) { return l.find(text) != std::string::npos; });
}

struct OptionCase {
    const char *name;
    std::vector<std::string> args;
    int status;
    const char *error; // what the one error line says after "NAME: "; nullptr: no error line
};

const OptionCase optionCases[] = {
    {"UnknownOption", {"--bogus"}, 2, "unknown option '--bogus' (see "},
    {"StrayArgument", {"station"}, 2, "unexpected argument 'station' (see "},
    {"ConfigDirWithoutAFolder", {"--config-dir"}, 2, "--config-dir needs a folder (see "},
    {"ConfigDirWithAnEmptyFolder", {"--config-dir="}, 2, "--config-dir needs a folder (see "},
    {"HelpAfterOtherOptions", {"--config-dir", "/nonexistent", "--help"}, 0, nullptr},
};

class ProgramOption : public ::testing::TestWithParam<std::tuple<const char *, OptionCase>> {};

TEST_P(ProgramOption, EndsWithItsStatusAndAtMostOneErrorLine)
{
    const std::string program = std::get<0>(GetParam());
    const OptionCase &c = std::get<1>(GetParam());
    const Outcome r = run(program, c.args);
    EXPECT_EQ(r.status, c.status);
    if (!c.error) {
        EXPECT_TRUE(r.err.empty()) << r.err.front();
        return;
    }
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_EQ(r.err[0].rfind(program + ": " + c.error, 0), 0u) << r.err[0];
    EXPECT_TRUE(r.out.empty()) << r.out.front();
}

INSTANTIATE_TEST_SUITE_P(Options, ProgramOption, ::testing::Combine(::testing::ValuesIn(programs), ::testing::ValuesIn(optionCases)),
                         [](const auto &row) {
                             std::string name = std::get<0>(row.param);
                             std::erase(name, '-');
                             return name + "_" + std::get<1>(row.param).name;
                         });

class ProgramInfo : public ::testing::TestWithParam<const char *> {};

// --help names the program and every option it takes; --serve is the
// headless program's alone.
TEST_P(ProgramInfo, HelpShowsTheUsageWithEveryOption)
{
    const std::string program = GetParam();
    const Outcome r = run(program, {"--help"});
    EXPECT_EQ(r.status, 0);
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out[0], "Usage: " + program + " [OPTION]...");
    for (const char *option : {"--config-dir DIR", "--help", "--version"})
        EXPECT_TRUE(contains(r.out, "  " + std::string(option) + " ")) << option;
    EXPECT_EQ(contains(r.out, "  --serve "), program == "vantrel-headless");
}

// The first line is the program and the project's version; the licence
// follows.
TEST_P(ProgramInfo, VersionIsTheProjectsVersionAndNamesTheLicence)
{
    const std::string program = GetParam();
    const Outcome r = run(program, {"--version"});
    EXPECT_EQ(r.status, 0);
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out[0], program + " " + VANTREL_VERSION);
    EXPECT_TRUE(contains(r.out, "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>."));
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramInfo, ::testing::ValuesIn(programs), [](const auto &row) {
    std::string name = row.param;
    std::erase(name, '-');
    return name;
});

#if VANTREL_WITH_DESKTOP

TEST(DesktopProgram, ServeIsNotOneOfItsOptions)
{
    const Outcome r = run("vantrel", {"--serve"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.size(), 1u);
}

class DesktopStop : public ::testing::TestWithParam<int> {};

// Qt takes its own options (-platform), the folder named on the command
// line is the configuration folder (a first start makes the file there,
// and nothing in the usual place), and a stop signal ends the program as
// its close box does, with status 0.
TEST_P(DesktopStop, SignalEndsTheProgramAsItsCloseBoxDoes)
{
    const TempDir usual, chosen;
    Child c;
    ASSERT_TRUE(child_start(&c, {programPath("vantrel"), "-platform", "offscreen", "--config-dir", chosen / "station"},
                            {"XDG_CONFIG_HOME=" + usual.path}, chosen / "stderr", CHILD_INPUT_CLOSED));
    // The configuration file comes at the window's start-up: the stop
    // signals are caught from before it.
    EXPECT_TRUE(eventually([&] { return std::filesystem::exists(chosen / "station/vantrel.cfg"); }, 10000));
    kill(c.pid, GetParam());
    EXPECT_EQ(child_wait(&c, 10000), 0);
    EXPECT_FALSE(std::filesystem::exists(usual / "vantrel"));
}

INSTANTIATE_TEST_SUITE_P(Signals, DesktopStop, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto &row) { return std::string(row.param == SIGTERM ? "Terminated" : "Interrupted"); });

#endif

} // namespace
