// SPDX-License-Identifier: GPL-3.0-or-later
// A device policy's refusal told from the device's permissions: the modes
// that let an opener in, and the open failures that a policy caused.
#include "platform/devpolicy.h"
#include "support/tempdir.h"

#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t OWNER = 1000, OTHER_USER = 1001;
constexpr gid_t DIALOUT = 20, USERS = 100;

struct ModeCase {
    const char *name;
    mode_t mode;
    DevOpener opener;
    bool letsIn;
};

class DeviceMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(DeviceMode, LetsInOnlyWhoMayReadAndWrite)
{
    const ModeCase &c = GetParam();
    EXPECT_EQ(devpolicy_modeLetsIn(S_IFCHR | c.mode, OWNER, DIALOUT, c.opener), c.letsIn);
}

// A serial device is root:dialout 0660; the owner's, group's and others'
// bits each decide for their own opener alone.
INSTANTIATE_TEST_SUITE_P(
    Modes, DeviceMode,
    ::testing::Values(ModeCase{"GroupMemberBySupplementaryGroup", 0660, {OTHER_USER, USERS, {USERS, DIALOUT}}, true},
                      ModeCase{"GroupMemberByPrimaryGroup", 0660, {OTHER_USER, DIALOUT, {}}, true},
                      ModeCase{"NotInTheGroup", 0660, {OTHER_USER, USERS, {USERS}}, false},
                      ModeCase{"GroupMayOnlyRead", 0640, {OTHER_USER, DIALOUT, {}}, false},
                      ModeCase{"Owner", 0600, {OWNER, USERS, {}}, true},
                      ModeCase{"OwnerBitsDecideForTheOwner", 0066, {OWNER, DIALOUT, {DIALOUT}}, false},
                      ModeCase{"Others", 0666, {OTHER_USER, USERS, {}}, true},
                      ModeCase{"Superuser", 0000, {0, 0, {}}, true}),
    [](const auto &row) { return std::string(row.param.name); });

// /dev/null is open to everyone: an EPERM there is a policy's.
TEST(DevicePolicy, PermissionOnAnOpenDeviceIsThePolicys)
{
    DevRefused refused;
    ASSERT_TRUE(devpolicy_refused("/dev/null", EPERM, &refused));
    EXPECT_EQ(refused.device, "/dev/null");
    EXPECT_EQ(refused.major, 1u);
    EXPECT_EQ(refused.minor, 3u);
}

// A link (a port link comN) names the device it leads to.
TEST(DevicePolicy, RefusedDeviceIsNamedWhereTheLinkLeads)
{
    TempDir dir;
    ASSERT_EQ(symlink("/dev/null", (dir / "com1").c_str()), 0);
    DevRefused refused;
    ASSERT_TRUE(devpolicy_refused(dir / "com1", EPERM, &refused));
    EXPECT_EQ(refused.device, "/dev/null");
}

struct NotPolicyCase {
    const char *name;
    const char *path; // "file": a plain file of the test's
    int err;
};

class NotThePolicy : public ::testing::TestWithParam<NotPolicyCase> {};

TEST_P(NotThePolicy, IsNotTakenForIt)
{
    TempDir dir;
    std::string path = GetParam().path;
    if (path == "file") {
        path = dir / "plain";
        std::ofstream(path) << "x";
    }
    DevRefused refused;
    EXPECT_FALSE(devpolicy_refused(path, GetParam().err, &refused));
}

INSTANTIATE_TEST_SUITE_P(Failures, NotThePolicy,
                         ::testing::Values(NotPolicyCase{"PermissionsRefused", "/dev/null", EACCES},
                                           NotPolicyCase{"NoDevice", "/nonexistent/ttyUSB0", EPERM},
                                           NotPolicyCase{"NotADevice", "file", EPERM},
                                           NotPolicyCase{"OtherError", "/dev/null", EBUSY}),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
