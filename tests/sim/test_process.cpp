// SPDX-License-Identifier: GPL-3.0-or-later
// zarnsim as a program: the byte log, the link, the control socket, control
// line errors, options, how it ends, and that it sleeps when idle.
#include "simkeyer.h"
#include "support/counters.h"
#include "support/eventually.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

std::vector<std::string> fileLines(const std::string &path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The log lines after "1234.567 ": "rx 13", "tx 55", ...
std::vector<std::string> logTranscript(const std::vector<std::string> &lines)
{
    std::vector<std::string> out;
    for (const std::string &l : lines)
        out.push_back(l.substr(l.find(' ') + 1));
    return out;
}

// Waits until the file holds at least count lines (it is written by another process).
std::vector<std::string> waitForLines(const std::string &path, size_t count)
{
    std::vector<std::string> lines;
    eventually([&] { return (lines = fileLines(path)).size() >= count; });
    return lines;
}

std::string join(const std::vector<std::string> &v)
{
    std::string s;
    for (const std::string &x : v)
        s += (s.empty() ? "" : ", ") + x;
    return s;
}

// Every byte in and out, one line each, in order, with a timestamp in
// milliseconds; each line is in the file while zarnsim still runs.
TEST(ZarnsimLog, EveryByteOneLine)
{
    TempDir dir;
    SimKeyer k;
    ASSERT_TRUE(k.start({"--log", dir / "bytes.log"}));
    ASSERT_TRUE(k.openHost());
    const std::vector<std::string> lines = waitForLines(dir / "bytes.log", 10);
    EXPECT_EQ(join(logTranscript(lines)),
              "rx 13, rx 13, rx 13, rx 00, rx 04, rx 55, tx 55, rx 00, rx 02, tx 17");
    const std::regex format(R"(^[0-9]+\.[0-9]{3} (rx|tx) [0-9A-F]{2}$)");
    double last = 0;
    for (const std::string &l : lines) {
        SCOPED_TRACE(l);
        EXPECT_TRUE(std::regex_match(l, format));
        const double ms = std::stod(l);
        EXPECT_GE(ms, last);
        last = ms;
    }
}

// The keyed text's echo and status are logged as they are sent, after what
// caused them.
TEST(ZarnsimLog, LogsKeyingInOrder)
{
    TempDir dir;
    SimKeyer k;
    ASSERT_TRUE(k.start({"--log", dir / "bytes.log"}));
    ASSERT_TRUE(k.openHostWith(0x04, 60));
    k.send({'E'});
    k.readUntilIdle(2000);
    std::vector<std::string> lines = logTranscript(waitForLines(dir / "bytes.log", 18));
    ASSERT_GE(lines.size(), 10u);
    lines.erase(lines.begin(), lines.begin() + 10); // the handshake
    EXPECT_EQ(join(lines), "rx 0E, rx 04, rx 02, rx 3C, rx 45, tx C4, tx 45, tx C0");
}

// --log - writes the same lines to standard error.
TEST(ZarnsimLog, ToStandardError)
{
    TempDir dir;
    SimKeyer k;
    ASSERT_TRUE(k.start({"--log", "-"}, dir / "stderr"));
    ASSERT_TRUE(k.openHost());
    EXPECT_EQ(join(logTranscript(waitForLines(dir / "stderr", 10))),
              "rx 13, rx 13, rx 13, rx 00, rx 04, rx 55, tx 55, rx 00, rx 02, tx 17");
}

std::string linkTarget(const std::string &path)
{
    char buf[4096];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    return n < 0 ? "" : std::string(buf, static_cast<size_t>(n));
}

// --link places a symbolic link to the terminal (replacing an old link),
// the program can open the keyer through it, and the link goes at the end.
TEST(ZarnsimLink, PlacedUsedAndRemoved)
{
    TempDir dir;
    const std::string link = dir / "com1";
    ASSERT_EQ(symlink("/dev/null", link.c_str()), 0);
    SimKeyer k;
    ASSERT_TRUE(k.start({"--link", link}));
    EXPECT_EQ(linkTarget(link), k.path);
    ASSERT_TRUE(k.openLine(link));
    EXPECT_TRUE(k.openHost());
    EXPECT_EQ(k.stop(), 0);
    struct stat st{};
    EXPECT_NE(lstat(link.c_str(), &st), 0);
}

// A path that holds anything but a symbolic link is not replaced.
TEST(ZarnsimLink, RefusesToReplaceAFile)
{
    TempDir dir;
    const std::string file = dir / "com1";
    std::ofstream(file) << "keep";
    Child c;
    ASSERT_TRUE(child_start(&c, {programPath("zarnsim"), "--link", file}, {}, dir / "stderr"));
    EXPECT_EQ(child_wait(&c, 5000), 1);
    EXPECT_EQ(fileLines(file), std::vector<std::string>{"keep"});
    EXPECT_EQ(fileLines(dir / "stderr").size(), 1u);
}

int connectTo(const std::string &path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

std::string readSocketLine(int fd)
{
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

// Control lines also come on the socket; answers and errors go back to the
// client; the socket file goes at the end.
TEST(ZarnsimControl, Socket)
{
    TempDir dir;
    const std::string path = dir / "control";
    SimKeyer k;
    ASSERT_TRUE(k.start({"--control", path}, dir / "stderr"));
    ASSERT_TRUE(k.openHost());
    k.send({0x00, 0x0F});
    const int fd = connectTo(path);
    ASSERT_GE(fd, 0);
    const std::string lines = "paddle L\nstatus\nnonsense\n";
    ASSERT_EQ(write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    EXPECT_EQ(readSocketLine(fd).rfind("state open=1 ", 0), 0u);
    EXPECT_EQ(readSocketLine(fd).rfind("error", 0), 0u);
    EXPECT_EQ(hexText(onlyKind(k.read(2, 1000), isPaddleByte)), "DE");
    close(fd);
    EXPECT_EQ(k.stop(), 0);
    struct stat st{};
    EXPECT_NE(lstat(path.c_str(), &st), 0);
}

// Each bad control line gets exactly one error line on standard error and
// changes nothing; good lines print nothing there.
TEST(ZarnsimControl, BadLinesOneErrorEach)
{
    TempDir dir;
    SimKeyer k;
    ASSERT_TRUE(k.start({}, dir / "stderr"));
    const std::vector<std::string> bad = {"nonsense", "paddle X", "paddle LL", "pot 256", "pot -1",
                                          "pot", "button 5", "button 11", "status now"};
    for (const std::string &line : bad)
        k.control(line);
    k.control("paddle -");
    k.control("");
    k.control("pot 30");
    EXPECT_EQ(k.stateValue("pot"), "30");
    const std::vector<std::string> errors = fileLines(dir / "stderr");
    ASSERT_EQ(errors.size(), bad.size()) << join(errors);
    for (size_t i = 0; i < bad.size(); ++i)
        EXPECT_NE(errors[i].find(bad[i]), std::string::npos) << errors[i];
}

// Bad options: exit status 2 and one line on standard error.
TEST(ZarnsimOptions, BadOptionsRefused)
{
    const std::vector<std::vector<std::string>> rows = {
        {"--bogus"}, {"--revision", "256"}, {"--revision"}, {"--buffer", "0"},
        {"--xoff-high", "128"}, {"--xoff-low", "70"}, {"--no-echo=1"}, {"--pot", "fast"},
        {"--wpm", "0"}, {"--wpm", "60001"}, {"--model", "C"}, {"--model"}, {"--ptt-tail", "60001"},
        {"--start-delay", "soon"}, {"--timed-key=1"}, {"--model", "B", "--buffer", "16"}, {"--outputs"},
    };
    for (const std::vector<std::string> &args : rows) {
        SCOPED_TRACE(args[0]);
        TempDir dir;
        std::vector<std::string> argv = {programPath("zarnsim")};
        argv.insert(argv.end(), args.begin(), args.end());
        Child c;
        ASSERT_TRUE(child_start(&c, argv, {}, dir / "stderr"));
        EXPECT_EQ(child_wait(&c, 5000), 2);
        EXPECT_EQ(fileLines(dir / "stderr").size(), 1u);
    }
}

// --wpm sets the keying speed over the settings' speed: a fresh keyer's
// record says 16 WPM.
TEST(ZarnsimOptions, FixedSpeedOverTheSettings)
{
    const struct {
        std::vector<std::string> args;
        const char *wpm;
    } rows[] = {{{}, "16"}, {{"--wpm", "1000"}, "1000"}, {{"--wpm=3"}, "3"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.wpm);
        SimKeyer k;
        ASSERT_TRUE(k.start(r.args));
        EXPECT_EQ(k.stateValue("wpm"), r.wpm);
        EXPECT_EQ(k.stop(), 0);
    }
}

// The end of standard input does not end zarnsim; SIGTERM and SIGINT end it
// cleanly.
TEST(ZarnsimProcess, EndsOnSignalsOnly)
{
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        SimKeyer k;
        ASSERT_TRUE(k.start());
        child_closeInput(&k.proc);
        // zarnsim polls its input and the line together, so the end of input,
        // there before the first handshake byte, is taken no later than that
        // byte; the revision comes from a later round, after it.
        EXPECT_TRUE(k.openHost());
        kill(k.proc.pid, sig);
        EXPECT_EQ(child_wait(&k.proc, 5000), 0);
    }
}

// An idle keyer (host mode open, nothing to key) sleeps: it does not wake
// up while nothing happens.
TEST(ZarnsimProcess, IdleKeyerSleeps)
{
    SimKeyer k;
    ASSERT_TRUE(k.start());
    ASSERT_TRUE(k.openHost());
    k.state();
    const std::string task = "/proc/" + std::to_string(k.proc.pid);
    const long before = voluntarySwitches(task);
    std::this_thread::sleep_for(std::chrono::seconds(1)); // the time watched
    EXPECT_LE(voluntarySwitches(task) - before, 2);
}

} // namespace
