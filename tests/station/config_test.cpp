// The station configuration file: first start, short, long, read-only and
// unreadable files, and the failures that reach the operator.
#include "platform/dialog_headless.h"
#include "station/config.h"
#include "support/configfolder.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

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
        headless_install();
        szConfigName = dir.configFile();
        std::memset(&zarnf, 0, sizeof zarnf);
    }

    // Runs fn and returns what the headless front end printed meanwhile.
    template <typename Fn> std::string shown(Fn fn)
    {
        ::testing::internal::CaptureStdout();
        fn();
        return ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(ConfigFile, FirstStartWritesTheFirstStartRecordInAFolderOfItsOwn)
{
    std::string out = shown([] { EXPECT_EQ(loadConfigFile(nullptr), 1); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(dir.readConfig(), firstStartImage());
    EXPECT_EQ(zarnf.IPport, 81);
    EXPECT_EQ(zarnf.zarnState.speed, 16);
}

TEST_F(ConfigFile, ShortFileFillsOnlyTheLeadingPart)
{
    std::vector<uint8_t> file(100, 0x41);
    dir.writeConfig(file.data(), file.size());
    EXPECT_EQ(loadConfigFile(nullptr), 1);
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
    EXPECT_EQ(loadConfigFile(nullptr), 1);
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
    EXPECT_EQ(loadConfigFile(nullptr), 1);
    EXPECT_EQ(static_cast<uint8_t>(zarnf.msg6Buf[255]), 0xFF);
    EXPECT_EQ(zarnf.align, 0xFF); // carried, never set
}

TEST_F(ConfigFile, ReadOnlyFileLoadsAndSavingSilentlyWritesNothing)
{
    std::vector<uint8_t> file = firstStartImage();
    file[9] = 30; // speed
    dir.writeConfig(file.data(), file.size());
    chmod(szConfigName.c_str(), 0444);
    EXPECT_EQ(loadConfigFile(nullptr), 1);
    EXPECT_EQ(zarnf.zarnState.speed, 30);
    zarnf.zarnState.speed = 31;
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
    {"FailedWriteIsReported", [](const std::string &p) { EXPECT_EQ(symlink("/dev/full", p.c_str()), 0); }, false, 0,
     "msgbox Error: Save State Failed.\n"},
    {"UncreatableFileIsSilentlySkipped",
     [](const std::string &p) { EXPECT_EQ(symlink("/nonexistent-folder/vantrel.cfg", p.c_str()), 0); }, false, 1, ""},
};

class ConfigFailure : public ConfigFile, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ConfigFailure, ReachesTheOperatorAsSpecified)
{
    const FailureCase &c = GetParam();
    dir.make();
    c.prepare(szConfigName);
    zarnf.comPort = 7;
    int result = -1;
    std::string out = shown([&] { result = c.load ? loadConfigFile(nullptr) : saveState(); });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(out, c.message);
    EXPECT_EQ(zarnf.comPort, 7); // a failed load leaves the record as it was
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigFailure, ::testing::ValuesIn(failureCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(ConfigNames, ComeFromTheConfigurationFolderAndTheProgramFolder)
{
    ConfigFolder dir;
    setenv("XDG_CONFIG_HOME", dir.path.c_str(), 1);
    deriveFileNames();
    EXPECT_EQ(szConfigName, dir.configFile());
    EXPECT_EQ(szHelpName.substr(szHelpName.rfind('/')), "/vantrel.html");
    EXPECT_EQ(szOSname, "");
    setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
    setenv("HOME", dir.path.c_str(), 1);
    deriveFileNames();
    EXPECT_EQ(szConfigName, dir / ".config/vantrel/vantrel.cfg");
}

} // namespace
