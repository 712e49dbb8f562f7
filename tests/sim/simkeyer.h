// SPDX-License-Identifier: GPL-3.0-or-later
// zarnsim started as a real process, and its pseudo-terminal opened raw the
// way the program opens a keyer's port. The tests talk to the simulated
// keyer byte by byte, and drive its paddles, pot and buttons with control
// lines on its standard input.
#pragma once

#include "support/bytes.h"
#include "support/child.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The text of a string as bytes.
Bytes bytesOf(const std::string &text);

// Keyer byte kinds, sorted as the program sorts them.
bool isPaddleByte(uint8_t b); // 0xDC..0xDF
bool isStatusByte(uint8_t b); // 0xC0..0xFF but not a paddle byte
bool isPotByte(uint8_t b);    // 0x80..0xBF
bool isEchoByte(uint8_t b);   // 0x00..0x7F
// The bytes of one kind, in order.
Bytes onlyKind(const Bytes &bytes, bool (*kind)(uint8_t));

struct SimKeyer {
    Child proc;
    std::string path; // the pseudo-terminal, as zarnsim printed it
    int line = -1;    // our side of it, raw
    size_t sent = 0;  // bytes written to the line so far, for a wait on zarnsim's byte log

    SimKeyer() = default;
    SimKeyer(const SimKeyer &) = delete;
    SimKeyer &operator=(const SimKeyer &) = delete;
    ~SimKeyer();

    // Starts zarnsim with args, standard error to errPath when given; reads
    // the path line. False (with a failure already recorded) when it did not
    // come up.
    bool start(const std::vector<std::string> &args = {}, const std::string &errPath = "");
    // Opens path (or another name of the line) raw; closes a line held before.
    bool openLine(const std::string &name = "");
    void closeLine();
    // Ends zarnsim with SIGTERM; its exit status.
    int stop();

    // Writes bytes to the line as one write.
    void send(const Bytes &bytes);
    // Reads until count bytes came or timeoutMs passed; what came.
    Bytes read(size_t count, int timeoutMs);
    // Reads until done(all bytes so far) holds or timeoutMs passed.
    Bytes readUntil(const std::function<bool(const Bytes &)> &done, int timeoutMs);
    // Reads until the byte last read is last, or timeoutMs passed.
    Bytes readThrough(uint8_t last, int timeoutMs);
    // Reads until the keyer reports idle (status C0), or timeoutMs passed.
    Bytes readUntilIdle(int timeoutMs = 3000);
    // Everything that arrives within ms.
    Bytes collect(int ms);

    // Echo test and open command; true when the revision came.
    bool openHost();
    // openHost, then the mode register (with serial echo on: 0x04) and speed.
    bool openHostWith(uint8_t modereg, uint8_t wpm);

    // One control line on standard input.
    void control(const std::string &line);
    // The answer to "status": the state line. Also proves that every control
    // line before it has been carried out.
    std::string state();
    // One value of the state line ("buffer" -> "0"); empty when missing.
    std::string stateValue(const std::string &name);
};
