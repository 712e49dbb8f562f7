// SPDX-License-Identifier: GPL-3.0-or-later
// devpolicy: telling a device policy's refusal from a device's own
// permissions. The file's mode refuses with EACCES; a device control group
// (a service manager's DevicePolicy= with DeviceAllow=, a container's
// device list) refuses with EPERM, whatever the mode says. So an open of a
// character device that failed with EPERM although the node's mode lets
// this process read and write it was refused by such a policy.
//
// Names: devpolicy_*. Thread context: any thread.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// The device a policy refused.
struct DevRefused {
    std::string device; // its node, where the links to it lead ("/dev/ttyUSB0")
    unsigned major = 0, minor = 0;
};
// Opening path failed with err because of a device policy: true, with the
// device in *refused; false for another error, no character device there,
// or a mode that refuses.
bool devpolicy_refused(const std::string &path, int err, DevRefused *refused);

// Who asks to open a node: the effective user, group and supplementary groups.
struct DevOpener {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};
// The node's mode and owners let opener read and write it (the superuser
// always).
bool devpolicy_modeLetsIn(mode_t mode, uid_t owner, gid_t group, const DevOpener &opener);
