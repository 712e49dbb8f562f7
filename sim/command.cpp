// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer's command parser.
#include "command.h"

// Argument counts of the command bytes 01..1F; -1 for bytes that are no command.
static const int kArgCounts[0x20] = {
    -1, 1, 1, 1, 2, 3, 1, 0, // 00 (admin prefix, handled apart), sidetone, speed, weight, lead/tail, pot set-up, pause, pot request
    0, 1, 0, 1, -1, 1, 1, 15, // backspace, pin config, clear, tune, -, Farnsworth, mode, settings load
    1, 1, 1, -1, 1, 0, -1, 1, // extension, compensation, sampling, (13 ignored), software paddle, status request, -, ratio
    1, 1, 1, 2, 1, 1, 0, 0,   // buffered: PTT, key, wait, merge, speed, HSCW, cancel speed, null
};

static bool reportArgument = false; // 00 0F takes an argument byte, as some keyers read it

void cmd_setReportArgument(bool on) { reportArgument = on; }

// Argument count of an admin code, -1 for an unknown one.
static int adminArgCount(uint8_t code)
{
    switch (code) {
    case ADMIN_ECHO_TEST:
        return 1;
    case ADMIN_REPORTS_ON:
        return reportArgument ? 1 : 0;
    case ADMIN_OPEN:
    case ADMIN_CLOSE:
    case ADMIN_ZARN1:
    case ADMIN_ZARN2:
    case ADMIN_REPORTS_OFF:
    case ADMIN_LOW_BAUD:
    case ADMIN_HIGH_BAUD:
        return 0;
    default:
        return -1;
    }
}

static SimCommand pending;      // the command being assembled
static bool adminPrefix = false; // 00 seen, the admin code comes next
static int argsWanted = 0;      // argument bytes still to come for pending

bool cmd_awaitingReportArgument()
{
    return argsWanted > 0 && pending.kind == CmdKind::Admin && pending.code == ADMIN_REPORTS_ON;
}

void cmd_reset()
{
    pending = SimCommand{};
    adminPrefix = false;
    argsWanted = 0;
}

// Starts a command of the given kind; true when it needs no arguments.
static bool begin(CmdKind kind, uint8_t code, int args)
{
    pending = SimCommand{};
    pending.kind = kind;
    pending.code = code;
    argsWanted = args;
    return args == 0;
}

// Classifies a byte in command position; true when it is a whole command.
static bool beginCommand(uint8_t byte)
{
    if (byte == 0x00) {
        adminPrefix = true;
        return false;
    }
    if (byte == 0x13)
        return begin(CmdKind::Ignored, byte, 0);
    if (byte >= 0x20)
        return begin(byte < 0x80 ? CmdKind::Text : CmdKind::Unknown, byte, 0);
    if (kArgCounts[byte] < 0)
        return begin(CmdKind::Unknown, byte, 0);
    return begin(byte >= BUF_PTT ? CmdKind::Buffered : CmdKind::Immediate, byte, kArgCounts[byte]);
}

bool cmd_feed(uint8_t byte, SimCommand *cmd)
{
    bool done;
    if (argsWanted > 0) {
        pending.args[pending.argCount++] = byte;
        done = --argsWanted == 0;
    } else if (adminPrefix) {
        adminPrefix = false;
        int args = adminArgCount(byte);
        done = begin(args < 0 ? CmdKind::UnknownAdmin : CmdKind::Admin, byte, args < 0 ? 0 : args);
    } else {
        done = beginCommand(byte);
    }
    if (done)
        *cmd = pending;
    return done;
}
