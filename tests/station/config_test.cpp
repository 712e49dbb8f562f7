// SPDX-License-Identifier: GPL-3.0-or-later
// The station configuration file: first start, short, long, read-only and
// unreadable files, things other than files in its place, saving through a
// link, the kept permissions, a save that fails part-way, and the failures
// that reach the operator.
#include "fakeports.h"
#include "platform/osname.h"
#include "station/config.h"
#include "support/configfolder.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::vector<uint8_t> readFile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The names in a folder.
std::set<std::string> folderEntries(const std::string &folder)
{
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The kind of thing at path, without and with following links (S_IFMT bits,
// 0 when there is nothing).
std::pair<mode_t, mode_t> kindAt(const std::string &path)
{
    struct stat l, f;
    return {lstat(path.c_str(), &l) == 0 ? l.st_mode & S_IFMT : 0, stat(path.c_str(), &f) == 0 ? f.st_mode & S_IFMT : 0};
}

mode_t permissionsOf(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Runs fn on this thread and tells whether it finished in time. Should fn
// still be running after a few seconds (blocked opening a FIFO at path), the
// FIFO is opened from both sides so that fn can go on: the write end closes
// at once, so that a reader sees the end of the data; the read end stays
// open until fn is over, so that a writer's bytes land in the pipe.
template <typename Fn> bool finishesWithoutBlocking(const std::string &path, Fn fn)
{
    std::mutex m;
    std::condition_variable finished;
    bool done = false;
    bool blocked = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> g(m);
        if (finished.wait_for(g, std::chrono::seconds(3), [&] { return done; }))
            return;
        blocked = true;
        const int readEnd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const int writeEnd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writeEnd >= 0)
            close(writeEnd);
        finished.wait(g, [&] { return done; });
        if (readEnd >= 0)
            close(readEnd);
    });
    fn();
    {
        std::lock_guard<std::mutex> g(m);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
    return !blocked;
}

// Runs saveState in a child process whose files may grow to limit bytes
// only, so that writing the record fails part-way (EFBIG). Returns its
// result, or -1 when the child did not end normally.
int saveWithFileSizeLimit(rlim_t limit)
{
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit small{limit, limit};
        signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &small) != 0)
            _exit(99);
        const int result = saveState();
        std::fputs(fakeports_text().c_str(), stdout); // what it showed, for the parent
        std::fflush(stdout);
        _exit(result);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The file a first start writes, field by field.
std::vector<uint8_t> firstStartImage()
{
    std::vector<uint8_t> b(CONFIG_FILE_SIZE, 0);
    const uint8_t head[] = {
        0x01, 0x00, 0x00, 0x00, // comPort 1
        0x01, 0x00, 0x00, 0x00, // remoteComPort 1
        0x00,                   // modereg
        0x10,                   // speed 16
        0x05,                   // stconst 800 Hz
        0x32,                   // weight 50
        0x00, 0x00,             // leadin, tail
        0x05, 0x14,             // minwpm 5, wpmrange 20
        0x00, 0x00, 0x00,       // xtnd, kcomp, farns
        0x32, 0x32,             // sampadj 50, ditdahratio 50
        0x00,                   // pincfg
        0xFF,                   // potrange
        0x00,                   // alignment byte
        0x00, 0x00, 0x00, 0x00, // netCfg
    };
    std::memcpy(b.data(), head, sizeof head);
    b[284] = 0x51; // IPport 81
    return b;
}

class ConfigFile : public ::testing::Test {
protected:
    ConfigFolder dir;

    void SetUp() override
    {
        fakeports_install();
        szConfigName = dir.configFile();
        config_store(StationConfig{});
    }

    // Stores zarnf with one field changed by change.
    template <typename Change> static void storeChanged(Change change)
    {
        StationConfig cfg = zarnf;
        change(&cfg);
        config_store(cfg);
    }

    // Runs fn and returns what the station showed meanwhile (the view
    // port's fake's lines).
    template <typename Fn> std::string shown(Fn fn)
    {
        fakeports_take();
        fn();
        return fakeports_text();
    }
};

TEST_F(ConfigFile, FirstStartWritesTheFirstStartRecordInAFolderOfItsOwn)
{
    std::string out = shown([] { EXPECT_EQ(loadConfigFile(), 1); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(dir.readConfig(), firstStartImage());
    EXPECT_EQ(zarnf.IPport, 81);
    EXPECT_EQ(zarnf.zarnState.speed, 16);
}

TEST_F(ConfigFile, ShortFileFillsOnlyTheLeadingPart)
{
    std::vector<uint8_t> file(100, 0x41);
    dir.writeConfig(file.data(), file.size());
    EXPECT_EQ(loadConfigFile(), 1);
    EXPECT_EQ(zarnf.comPort, 0x41414141);
    EXPECT_EQ(zarnf.IPaddress[100 - 28 - 1], 0x41);
    EXPECT_EQ(zarnf.IPaddress[100 - 28], 0);
    EXPECT_EQ(zarnf.IPport, 0);
    EXPECT_EQ(zarnf.msg1Buf[0], 0);
    EXPECT_EQ(dir.readConfig().size(), 100u); // loading writes nothing
}

TEST_F(ConfigFile, LongFileIsReadToItsRecordAndCutOnTheNextSave)
{
    std::vector<uint8_t> file = firstStartImage();
    file[8] = 0x44; // modereg
    file.resize(2000, 0x77);
    dir.writeConfig(file.data(), file.size());
    EXPECT_EQ(loadConfigFile(), 1);
    EXPECT_EQ(zarnf.zarnState.modereg, 0x44);
    EXPECT_EQ(saveState(), 1);
    std::vector<uint8_t> saved = dir.readConfig();
    file.resize(CONFIG_FILE_SIZE);
    EXPECT_EQ(saved, file);
}

TEST_F(ConfigFile, DamagedTextFieldsWithoutTerminatorLoad)
{
    std::vector<uint8_t> file(CONFIG_FILE_SIZE, 0xFF);
    dir.writeConfig(file.data(), file.size());
    EXPECT_EQ(loadConfigFile(), 1);
    EXPECT_EQ(static_cast<uint8_t>(zarnf.msg6Buf[255]), 0xFF);
    EXPECT_EQ(zarnf.align, 0xFF); // carried, never set
}

TEST_F(ConfigFile, ReadOnlyFileLoadsAndSavingSilentlyWritesNothing)
{
    std::vector<uint8_t> file = firstStartImage();
    file[9] = 30; // speed
    dir.writeConfig(file.data(), file.size());
    chmod(szConfigName.c_str(), 0444);
    EXPECT_EQ(loadConfigFile(), 1);
    EXPECT_EQ(zarnf.zarnState.speed, 30);
    storeChanged([](StationConfig *cfg) { cfg->zarnState.speed = 31; });
    std::string out = shown([] { EXPECT_EQ(saveState(), 1); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(dir.readConfig(), file);
}

struct FailureCase {
    const char *name;
    void (*prepare)(const std::string &cfgPath);
    bool load;            // load the file, else save it
    int result;
    const char *message;  // what the operator sees
};

const FailureCase failureCases[] = {
    {"UnreadablePathIsAReadFailure", [](const std::string &p) { mkdir(p.c_str(), 0755); }, true, 0,
     "msgbox Error: Read config file failed.\n"},
    {"FifoIsAReadFailure", [](const std::string &p) { EXPECT_EQ(mkfifo(p.c_str(), 0644), 0); }, true, 0,
     "msgbox Error: Read config file failed.\n"},
    {"DeviceIsAReadFailure", [](const std::string &p) { EXPECT_EQ(symlink("/dev/null", p.c_str()), 0); }, true, 0,
     "msgbox Error: Read config file failed.\n"},
    {"SavingOverAFifoIsAFailure", [](const std::string &p) { EXPECT_EQ(mkfifo(p.c_str(), 0644), 0); }, false, 0,
     "msgbox Error: Save State Failed.\n"},
    {"SavingOverADeviceIsAFailure", [](const std::string &p) { EXPECT_EQ(symlink("/dev/full", p.c_str()), 0); },
     false, 0, "msgbox Error: Save State Failed.\n"},
    {"UncreatableFileIsSilentlySkipped",
     [](const std::string &p) { EXPECT_EQ(symlink("/nonexistent-folder/vantrel.cfg", p.c_str()), 0); }, false, 1, ""},
};

class ConfigFailure : public ConfigFile, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ConfigFailure, ReachesTheOperator)
{
    const FailureCase &c = GetParam();
    dir.make();
    c.prepare(szConfigName);
    storeChanged([](StationConfig *cfg) { cfg->comPort = 7; });
    const auto kindBefore = kindAt(szConfigName);
    int result = -1;
    bool inTime = false;
    std::string out = shown([&] {
        inTime = finishesWithoutBlocking(szConfigName, [&] { result = c.load ? loadConfigFile() : saveState(); });
    });
    EXPECT_TRUE(inTime) << "blocked on what is in the file's place";
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(out, c.message);
    EXPECT_EQ(zarnf.comPort, 7); // a failed load leaves the record as it was
    EXPECT_EQ(kindAt(szConfigName), kindBefore); // nothing in the file's place is replaced
    EXPECT_EQ(folderEntries(dir / "vantrel"), std::set<std::string>{"vantrel.cfg"});
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigFailure, ::testing::ValuesIn(failureCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(ConfigFile, FailedSaveLeavesTheOldFileAsItWas)
{
    std::vector<uint8_t> file = firstStartImage();
    file[9] = 30; // speed
    mkdir((dir / "vantrel").c_str(), 0755);
    writeFile(szConfigName, file);
    storeChanged(setFirstStartConfig); // differs from the file in its speed
    int result = -1;
    ::testing::internal::CaptureStdout(); // the save runs in a child, which prints what it showed
    result = saveWithFileSizeLimit(CONFIG_FILE_SIZE / 2);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, "msgbox Error: Save State Failed.\n");
    EXPECT_EQ(readFile(szConfigName), file);
    EXPECT_EQ(folderEntries(dir / "vantrel"), std::set<std::string>{"vantrel.cfg"}); // no half-written leftovers
}

// Where the configuration path leads and which permissions the file has
// before a save; the save keeps both.
struct SaveCase {
    const char *name;
    const char *linkTarget; // the configuration path is a link to this, or nullptr
    mode_t mode;            // permissions of the existing file, 0 for none
    mode_t umaskDuring;
    mode_t savedMode;
};

const SaveCase saveCases[] = {
    {"NewFileHonoursTheUmask", nullptr, 0, 027, 0640},
    {"PlainFileKeepsItsPermissions", nullptr, 0660, 022, 0660},
    {"RelativeLinkStaysAndItsTargetIsSaved", "../stations/home.cfg", 0640, 077, 0640},
    {"LinkToALinkStaysAndTheLastTargetIsSaved", "../stations/current.cfg", 0604, 022, 0604},
};

class ConfigSave : public ConfigFile, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(ConfigSave, WritesTheRecordWhereThePathLeadsWithItsPermissions)
{
    const SaveCase &c = GetParam();
    mkdir((dir / "vantrel").c_str(), 0755);
    mkdir((dir / "stations").c_str(), 0755);
    // current.cfg leads on to home.cfg, the real file.
    ASSERT_EQ(symlink("home.cfg", (dir / "stations/current.cfg").c_str()), 0);
    const std::string realFile = c.linkTarget ? dir / "stations/home.cfg" : szConfigName;
    if (c.linkTarget) {
        ASSERT_EQ(symlink(c.linkTarget, szConfigName.c_str()), 0);
    }
    if (c.mode) {
        writeFile(realFile, std::vector<uint8_t>(CONFIG_FILE_SIZE, 0x55));
        ASSERT_EQ(chmod(realFile.c_str(), c.mode), 0);
    }
    storeChanged(setFirstStartConfig);
    const mode_t oldMask = umask(c.umaskDuring);
    const int result = saveState();
    umask(oldMask);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(readFile(realFile), firstStartImage());
    EXPECT_EQ(permissionsOf(realFile), c.savedMode);
    if (c.linkTarget) {
        std::error_code ec;
        EXPECT_EQ(std::filesystem::read_symlink(szConfigName, ec), c.linkTarget);
        EXPECT_EQ(std::filesystem::read_symlink(dir / "stations/current.cfg", ec), "home.cfg");
    }
    // No temporary file is left beside the link or the file.
    EXPECT_EQ(folderEntries(dir / "vantrel"), std::set<std::string>{"vantrel.cfg"});
    const std::set<std::string> stations =
        c.linkTarget ? std::set<std::string>{"current.cfg", "home.cfg"} : std::set<std::string>{"current.cfg"};
    EXPECT_EQ(folderEntries(dir / "stations"), stations);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigSave, ::testing::ValuesIn(saveCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(ConfigNames, ComeFromTheConfigurationFolderAndTheProgramFolder)
{
    ConfigFolder dir;
    setenv("XDG_CONFIG_HOME", dir.path.c_str(), 1);
    deriveFileNames();
    EXPECT_EQ(szConfigName, dir.configFile());
    EXPECT_EQ(szHelpName.substr(szHelpName.rfind('/')), "/vantrel.html");
    EXPECT_EQ(szOSname, os_name());
    setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
    setenv("HOME", dir.path.c_str(), 1);
    deriveFileNames();
    EXPECT_EQ(szConfigName, dir / ".config/vantrel/vantrel.cfg");
}

} // namespace
