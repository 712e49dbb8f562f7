// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer comes back by itself.
//
// When the open keyer is lost (its line read an error or its end, or it
// stopped answering while text waited for it), the station lets go of it at
// once: the line closes, the text that waited for it is dropped and a
// message run stops, so that nothing of it is keyed afterwards; the keyer is
// WAITING (keyerstate.h). A thread of its own then waits, with no polling
// (platform/pathwatch.h), for the keyer's port to lead to a device again,
// and runs the attachment there (attachment.h); one that fails (a port that
// is there and does not answer) is tried again after a pause that doubles
// from 1 s to 30 s. Once the keyer answers, the main thread loads it as at
// Open (a remote side's settings as its peer sent them last, with this
// station's masks), gives it back the speed in force and tells the peer its
// version; the connect log and the journal say "Keyer back" in a line.
//
// An unattended station whose keyer is not there at Open waits for it the
// same way (keyerheal_waitForPort) and serves meanwhile.
//
// Whether the open keyer still answers is looked at on the station's 2 s
// tick: one that has sent nothing for 4 s while text waits for it is asked
// for its pot; when nothing has come by the next tick, it is lost.
//
// Close and the program's end stop the wait (keyerheal_stop), waiting at
// most for a handshake under way.
//
// Thread context: keyerheal_lost from any thread (the keyer's receive
// thread): its work is done on the main thread, later. The rest on the main
// thread.
#pragma once

#include <string>

// The open keyer went away; why, for the connect log.
void keyerheal_lost(const std::string &why);
// The keyer could not be attached at an unattended Open: wait for it.
void keyerheal_waitForPort();
// The station's 2 s tick: does the open keyer still answer?
void keyerheal_tick();
// The wait ends (Close, the program's end); the keyer is CLOSED. Nothing
// when none runs.
void keyerheal_stop();
