// SPDX-License-Identifier: GPL-3.0-or-later
// A device policy's refusal, told from the device's permissions.
#include "devpolicy.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Gathers the effective ids and supplementary groups that devpolicy_refused holds against the
// node's mode.
DevOpener thisProcess()
{
    DevOpener p{geteuid(), getegid(), {}};
    const int n = getgroups(0, nullptr);
    if (n > 0) {
        p.groups.resize(static_cast<size_t>(n));
        // The second call's count decides the size: the list may have shrunk since the first, and
        // a failure (-1) leaves it empty.
        p.groups.resize(static_cast<size_t>(std::max(getgroups(n, p.groups.data()), 0)));
    }
    return p;
}

// The device's own name, where the links to it lead.
std::string deviceName(const std::string &path)
{
    char *real = realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string name = real;
    std::free(real);
    return name;
}

} // namespace

bool devpolicy_modeLetsIn(mode_t mode, uid_t owner, gid_t group, const DevOpener &opener)
{
    if (opener.uid == 0)
        return true;
    // Only the first matching class of owner, group and others counts: an owner is turned away by
    // mode 0066 although others may read and write.
    mode_t wanted = S_IROTH | S_IWOTH;
    if (opener.uid == owner)
        wanted = S_IRUSR | S_IWUSR;
    else if (opener.gid == group || std::find(opener.groups.begin(), opener.groups.end(), group) != opener.groups.end())
        wanted = S_IRGRP | S_IWGRP;
    // Both bits must be set: a group member at mode 0640 has 0040 of the wanted 0060, so false.
    return (mode & wanted) == wanted;
}

bool devpolicy_refused(const std::string &path, int err, DevRefused *refused)
{
    struct stat st;
    // stat follows links, so the mode judged is the target node's; on false, *refused stays
    // untouched.
    if (err != EPERM || stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode) ||
        !devpolicy_modeLetsIn(st.st_mode, st.st_uid, st.st_gid, thisProcess()))
        return false;
    *refused = {deviceName(path), major(st.st_rdev), minor(st.st_rdev)};
    return true;
}
