// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer's command parser: turns the bytes received from the host into
// whole commands, one byte at a time, the way the device reads its line.
//
// A byte in command position is one of:
//   00 xx [..]  an admin command (handshake, mode, reports, baud)
//   01 .. 17    an immediate command, acted on at once
//   18 .. 1F    a buffered command, which travels in the text buffer
//   20 .. 7F    a character of text to key
//   13          ignored (the host sends three before the handshake)
// Argument bytes are taken as they come, whatever their value: 02 13 sets
// the speed to 19, and 18 00 is a buffered PTT off. Anything else in command
// position (0C, 16, 80..FF) is Unknown, an unknown code after 00 UnknownAdmin.
// With the report argument on (cmd_setReportArgument), 00 0F takes one
// argument byte; the caller gives it up (cmd_reset) when none comes.
//
// Module state: the command being assembled. One caller, the main loop.
#pragma once

#include <cstdint>

enum class CmdKind { Admin, Immediate, Buffered, Text, Ignored, Unknown, UnknownAdmin };

struct SimCommand {
    CmdKind kind = CmdKind::Unknown;
    uint8_t code = 0;     // the command byte (after 00 for Admin), or the character
    uint8_t args[15] = {}; // its argument bytes
    int argCount = 0;
};

// Admin command codes (after the 00 prefix).
enum : uint8_t {
    ADMIN_OPEN = 0x02,
    ADMIN_CLOSE = 0x03,
    ADMIN_ECHO_TEST = 0x04,
    ADMIN_ZARN1 = 0x0A,
    ADMIN_ZARN2 = 0x0B,
    ADMIN_REPORTS_ON = 0x0F,
    ADMIN_REPORTS_OFF = 0x10,
    ADMIN_LOW_BAUD = 0x11,
    ADMIN_HIGH_BAUD = 0x12,
};

// Immediate and buffered command codes.
enum : uint8_t {
    CMD_SIDETONE = 0x01,
    CMD_SPEED = 0x02,
    CMD_WEIGHT = 0x03,
    CMD_LEADTAIL = 0x04,
    CMD_POT_SETUP = 0x05,
    CMD_PAUSE = 0x06,
    CMD_POT_REQUEST = 0x07,
    CMD_BACKSPACE = 0x08,
    CMD_PINCFG = 0x09,
    CMD_CLEAR = 0x0A,
    CMD_TUNE = 0x0B,
    CMD_FARNSWORTH = 0x0D,
    CMD_MODE = 0x0E,
    CMD_LOAD = 0x0F,
    CMD_EXTENSION = 0x10,
    CMD_COMPENSATION = 0x11,
    CMD_SAMPLING = 0x12,
    CMD_SOFT_PADDLE = 0x14,
    CMD_STATUS_REQUEST = 0x15,
    CMD_RATIO = 0x17,
    BUF_PTT = 0x18,
    BUF_KEY = 0x19,
    BUF_WAIT = 0x1A,
    BUF_MERGE = 0x1B,
    BUF_SPEED = 0x1C,
    BUF_HSCW = 0x1D,
    BUF_CANCEL_SPEED = 0x1E,
    BUF_NULL = 0x1F,
};

// Whether 00 0F takes one argument byte (off: none, the first model).
void cmd_setReportArgument(bool on);
// True while 00 0F has come and its argument byte has not.
bool cmd_awaitingReportArgument();
// Feeds one received byte. True when it completes a command, then in *cmd.
bool cmd_feed(uint8_t byte, SimCommand *cmd);
// Forgets a command half received.
void cmd_reset();
