// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting for a path to lead to a file: a file made later, through a link
// made first or a link made later, in a folder that does not exist yet; a
// stop; a time-out; a link that leads nowhere is no file.
#include "platform/pathwatch.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <future>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void makeFile(const std::string &path) { close(open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600)); }

// Waits for path on a thread of its own; the test then changes the folders.
std::future<PathWait> waitFor(const std::string &path, int stopFd = -1, int timeoutMs = 5000)
{
    return std::async(std::launch::async, [=] { return pathwatch_wait({path}, stopFd, timeoutMs); });
}

// Gives the waiting thread time to watch before the change comes; a change
// that comes first is seen all the same (the wait looks before it sleeps).
void letItWatch() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

TEST(PathWatch, AFileThatIsThereIsThereAtOnce)
{
    TempDir dir;
    makeFile(dir / "dev");
    EXPECT_EQ(pathwatch_wait({dir / "dev"}, -1, 0), PATH_THERE);
}

TEST(PathWatch, ALinkToAMissingFileIsNotThereUntilTheFileComes)
{
    TempDir dir;
    fs::create_directory(dir / "dev");
    fs::create_symlink(dir / "dev/ttyUSB0", dir / "com1");
    EXPECT_EQ(pathwatch_wait({dir / "com1"}, -1, 100), PATH_TIMED_OUT);
    auto waiting = waitFor(dir / "com1");
    letItWatch();
    makeFile(dir / "dev/ttyUSB0");
    EXPECT_EQ(waiting.get(), PATH_THERE);
}

TEST(PathWatch, ALinkMadeLaterThroughAFolderMadeLater)
{
    TempDir dir;
    fs::create_directory(dir / "dev");
    makeFile(dir / "dev/ttyACM0");
    // com1 -> serial/by-id/keyer -> ../../dev/ttyACM0, where serial/ is missing
    fs::create_symlink(dir / "serial/by-id/keyer", dir / "com1");
    auto waiting = waitFor(dir / "com1");
    letItWatch();
    fs::create_directories(dir / "serial/by-id");
    letItWatch();
    fs::create_symlink("../../dev/ttyACM0", dir / "serial/by-id/keyer");
    EXPECT_EQ(waiting.get(), PATH_THERE);
}

TEST(PathWatch, EitherOfTwoPathsEndsTheWait)
{
    TempDir dir;
    fs::create_directory(dir / "dev");
    auto waiting = std::async(std::launch::async,
                              [&] { return pathwatch_wait({dir / "com1", dir / "dev/ttyS0"}, -1, 5000); });
    letItWatch();
    makeFile(dir / "dev/ttyS0");
    EXPECT_EQ(waiting.get(), PATH_THERE);
}

TEST(PathWatch, AStopEndsTheWait)
{
    TempDir dir;
    const int stop = eventfd(0, EFD_CLOEXEC);
    auto waiting = waitFor(dir / "com1", stop, -1);
    letItWatch();
    const uint64_t one = 1;
    ASSERT_EQ(write(stop, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    EXPECT_EQ(waiting.get(), PATH_STOPPED);
    EXPECT_TRUE(pathwatch_pause(stop, 5000));
    close(stop);
}

TEST(PathWatch, APauseRunsItsTimeWithoutAStop)
{
    const int stop = eventfd(0, EFD_CLOEXEC);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(pathwatch_pause(stop, 50));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    close(stop);
}

} // namespace
