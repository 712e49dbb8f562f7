// SPDX-License-Identifier: GPL-3.0-or-later
// The local keyer's attachment, as Open and the keyer's return both run it:
// the port opened and settled and the handshake, on a thread that may wait
// (attachment_run); its result logged (attachment_taken); the keyer then
// loaded with the settings and put into the mode its revision calls for
// (attachment_load).
//
// Thread context: attachment_run on a worker thread (it waits most of a
// second, more for a keyer that restarts as its port opens); the others on
// the main thread.
#pragma once

#include <cstdint>

// What the attachment brought: the line's result, the handshake's, the
// revision.
struct Attachment {
    int line = 0;
    int handshake = 0;
    uint8_t revision = 0;
    bool ok() const { return line == 0 && handshake == 0; }
};

// The port and the handshake, nothing shown.
Attachment attachment_run();
// Logs, in the connect log, why the attachment failed and releases the
// port; true when it did not fail (the revision is then the keyer's).
bool attachment_taken(const Attachment &a);
// Loads the configured settings and puts the keyer into the mode its
// revision calls for; the keyer is then OPEN.
void attachment_load();
