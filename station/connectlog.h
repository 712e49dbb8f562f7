// The connect log: lines inserted into the main window's send box at its
// insertion point. A text that begins with "\r\n" starts a new line; any
// other text continues the current one.
//
// Thread context: any thread (the dialog layer moves the call to the main
// thread).
#pragma once

#include <string>

void connectLog(const std::string &text);
