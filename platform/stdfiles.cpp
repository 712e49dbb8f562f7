// SPDX-License-Identifier: GPL-3.0-or-later
// Standard descriptors that are always open.
#include "stdfiles.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void stdfiles_keepOpen()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // open() takes the lowest free number: this one.
        const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd)
            close(null);
    }
}
