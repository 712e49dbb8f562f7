// SPDX-License-Identifier: GPL-3.0-or-later
// The standard descriptors 0, 1 and 2 of a program that may be started
// without them (a service manager, `<&-`).
//
// Thread context: the main thread, first thing in main(), before anything
// opens a descriptor.
#pragma once

// Opens /dev/null on each standard descriptor that is closed, so that no
// serial line or socket of the station can come to be descriptor 1 and get
// the output lines (or descriptor 0 and be read as input).
void stdfiles_keepOpen();
