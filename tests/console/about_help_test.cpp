// SPDX-License-Identifier: GPL-3.0-or-later
// The about box and Help in a real vantrel-headless station: the box's
// lines with the source's time and date, the system's name, the licence and
// the help page's place, the ways it closes, and the help page that Help
// names and the build installs.
#include "platform/osname.h"
#include "console/maindlg.h"
#include "station_process.h"

#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <set>
#include <string>

namespace {

constexpr int ABOUT_LAST = 4055; // the about box's last control

void openAbout(StationProcess &st)
{
    st.send("rclick 0 4201"); // the window menu's About Vantrel
    ASSERT_TRUE(st.expect("open 1004"));
}

// The date of debian/changelog's newest entry as the about box shows it,
// "hh:mm:ss, Mmm d yyyy" in UTC; empty when the changelog has none.
std::string sourceMoment()
{
    std::ifstream in(VANTREL_SOURCE_DIR "/debian/changelog");
    std::string line;
    while (std::getline(in, line) && !line.starts_with(" -- ")) {
    }
    const size_t at = line.find(">  ");
    std::tm when{};
    if (at == std::string::npos || !strptime(line.c_str() + at + 3, "%a, %d %b %Y %H:%M:%S %z", &when))
        return "";
    const time_t t = timegm(&when) - when.tm_gmtoff;
    char text[32];
    std::strftime(text, sizeof text, "%H:%M:%S, %b %-d %Y", gmtime_r(&t, &when));
    return text;
}

std::string helpPage() { return programPath("vantrel.html"); }

TEST(AboutBox, ShowsTheProgramItsSourceDateTheSystemTheLicenceAndTheHelpPage)
{
    StationProcess st;
    ASSERT_TRUE(st.start());
    openAbout(st);
    auto ctls = st.dump(ABOUT_LAST);
    EXPECT_EQ(ctls[4052], "static 1 0 Vantrel - Internet Capable Zarn");
    EXPECT_EQ(ctls[4049], "static 1 0 Operating System is " + os_name());
    EXPECT_EQ(ctls[4090], "static 1 0 GNU General Public License, version 3 or later");
    EXPECT_EQ(ctls[4055], "edit 1 0 " + helpPage());
    EXPECT_EQ(ctls[1], "button 1 0 OK");
    EXPECT_EQ(ctls[4050], "icon 1 0 8001");
    // "Ver V, Built hh:mm:ss, Mmm d yyyy ": the build's version, the time
    // before the date, one blank at the end; the moment is the source's (the
    // newest changelog entry's, in UTC), not the build's, so that two builds
    // are the same.
    EXPECT_EQ(ctls[4044], std::string("static 1 0 Ver ") + VANTREL_VERSION + ", Built " + sourceMoment() + " ");
}

struct AboutEndCase {
    const char *name;
    const char *input;
    const char *end; // the end line
};

const AboutEndCase aboutEnds[] = {
    {"Ok", "click 1", "end 1004 1"},
    {"Enter", "key 1 \\r", "end 1004 1"},
    {"CloseBox", "close", "end 1004 0"},
    {"Escape", "key 1 \\x1B", "end 1004 0"},
};

class AboutEnd : public ::testing::TestWithParam<AboutEndCase> {};

TEST_P(AboutEnd, ClosesOrStays)
{
    const AboutEndCase &c = GetParam();
    StationProcess st;
    ASSERT_TRUE(st.start());
    openAbout(st);
    st.send(c.input);
    EXPECT_TRUE(st.expect(c.end));
    EXPECT_EQ(st.topDialog(), "1001");
}

INSTANTIATE_TEST_SUITE_P(Ways, AboutEnd, ::testing::ValuesIn(aboutEnds),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(Help, NamesThePageBesideTheProgramAndTheWindowGoesOn)
{
    StationProcess st;
    ASSERT_TRUE(st.start());
    st.send("click 4086");
    EXPECT_TRUE(st.expect("help " + helpPage()));
    EXPECT_EQ(st.dump()[4078], "static 1 0 Local Zarn Closed");
    EXPECT_EQ(st.finish(), 0);
}

// The page is installed by the build; its table of contents leads to parts
// that exist, and it covers what an operator needs.
TEST(Help, PageHasATableOfContentsWhoseLinksAllLand)
{
    std::ifstream in(helpPage());
    ASSERT_TRUE(in) << helpPage();
    const std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::set<std::string> ids;
    const std::regex id(R"re(id="([^"]+)")re");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), id); it != std::sregex_iterator(); ++it)
        ids.insert((*it)[1]);
    const std::regex link(R"re(href="#([^"]+)")re");
    size_t links = 0;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), link); it != std::sregex_iterator(); ++it, ++links)
        EXPECT_TRUE(ids.count((*it)[1])) << "a link to #" << (*it)[1] << " lands nowhere";
    EXPECT_GE(links, 6u) << "the table of contents";
    for (const char *entry : {"#first-start", "#safety", "#differences"})
        EXPECT_NE(page.find(std::string("<li><a href=\"") + entry + "\""), std::string::npos) << "no contents entry for " << entry;
    for (const char *topic : {"dialout", "com1", "zarnsim", "ControlPoint", "RemoteSide", "Net Server", "Net Client",
                              "1024", "[S25]", "[W03]", "Paddle Echo", "Parameter Error", "Comm Open Failed!",
                              "No Echo Response", "Failed to connect", "heartbeat", "First start", "/dev/ttyS0",
                              "Shift+F10", "10 ms steps", "Escape", "Defaults", "os-release", "GPL-3.0-or-later"})
        EXPECT_NE(page.find(topic), std::string::npos) << topic;
    // One port number in every example, the one the README and the demo use.
    const std::regex portExample(R"re((?:port|example) (?:<code>)?(\d{4,5}))re");
    size_t examples = 0;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), portExample); it != std::sregex_iterator(); ++it, ++examples)
        EXPECT_EQ((*it)[1], "7373") << (*it)[0];
    EXPECT_GE(examples, 3u);
    // The page is installed without the source tree: it sends nobody to the
    // source's scripts or its README.
    for (const char *sourceOnly : {"scripts/", "README's"})
        EXPECT_EQ(page.find(sourceOnly), std::string::npos) << sourceOnly;
}

// Every key the window and its dialogs take has its line on the page: the
// main window's own keys as the window names them, and the others.
TEST(Help, PageListsEveryShortcut)
{
    std::ifstream in(helpPage());
    ASSERT_TRUE(in) << helpPage();
    const std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> keys = mainDlg_keyNames();
    for (const char *other : {"Escape", "Enter", "Tab", "Shift+Tab", "Space", "Up", "Down", "Menu", "Shift+F10", "Alt+1",
                              "Alt+2", "Alt+3", "Ctrl+V", "Shift+Insert"})
        keys.emplace_back(other);
    EXPECT_GE(keys.size(), 24u);
    for (const std::string &key : keys)
        EXPECT_NE(page.find("<kbd>" + key + "</kbd>"), std::string::npos) << key;
}

} // namespace
