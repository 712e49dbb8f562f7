// SPDX-License-Identifier: GPL-3.0-or-later
// The headless backend's input lines: each command word and what it does
// to the topmost dialog, as the operator's mouse and keyboard would.
// dialog_headless.h lists the commands; the escapes of their TEXT are
// headless_escape()'s.
//
// Thread context: the main thread.
#pragma once

#include <string>

// Carries out one input line on the topmost dialog. An empty line, or one
// that starts with a blank, does nothing; an unknown or malformed one gets
// one error line on standard error and changes nothing.
void hlproto_execute(const std::string &line);
