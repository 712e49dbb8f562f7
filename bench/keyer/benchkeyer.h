// SPDX-License-Identifier: GPL-3.0-or-later
// An open keyer on a fake keyer behind a pseudo-terminal, for the keyer
// benchmarks; they install no event handler, so the keyer's events are dropped.
#pragma once

#include "benchrun.h"
#include "fakekeyer.h"

#include "keyer/zarnmgr.h"
#include "support/configfolder.h"

#include <cstdio>
#include <cstdlib>

// Opens the real keyer module on fake through port 3 of home, or ends the
// program with a message.
inline void bench_openKeyer(FakeKeyer &fake, ConfigHome &home)
{
    std::string why;
    if (!fake.start(&why)) {
        std::fprintf(stderr, "fake keyer: %s\n", why.c_str());
        std::exit(1);
    }
    home.linkPort(3, fake.slavePath());
    uint8_t revision;
    if (zarn_openComm(3) != ZARN_OK || zarn_open(&revision) != ZARN_OK) {
        std::fprintf(stderr, "cannot open the keyer: %s\n", zarn_openError().c_str());
        std::exit(1);
    }
}
