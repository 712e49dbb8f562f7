// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM and SIGINT (a service being stopped, a logout, Ctrl-C) as an event
// of the main thread's loop, so that the program ends the way its operator
// would end it, never in the middle of whatever the signal interrupted.
//
// A self-pipe: the handler only writes a byte into a pipe whose read end the
// main window watches like a socket (dlg_watchSocket). A signal that comes
// before the window watches stays in the pipe until it does. Handlers, not a
// blocked mask and a signalfd: a blocked mask would be inherited by every
// program this one starts (a browser for the help page), which could then not
// be stopped. Handlers are installed with SA_RESTART; calls that are never
// restarted (poll, for one) fail with EINTR in whichever thread the signal
// lands, and every loop of this program goes round again on EINTR.
//
// Names: stopsig_*. Thread context: the main thread. The handler itself runs
// in any thread and only writes to the pipe.
#pragma once

// Catches SIGTERM and SIGINT from now on. False when no pipe could be made;
// the signals then keep their default action (the program ends at once).
bool stopsig_catch();
// The descriptor that becomes readable when a stop signal came; -1 while the
// signals are not caught.
int stopsig_fd();
// Empties the descriptor once it was found readable: one end of the program
// answers every signal that came.
void stopsig_take();
// The program has ended its station: the signals do again what they did
// before stopsig_catch, and the pipe is closed.
void stopsig_end();
