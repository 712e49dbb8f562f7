// SPDX-License-Identifier: GPL-3.0-or-later
// The local keyer's attachment.
#include "attachment.h"

#include "appstate.h"
#include "config.h"
#include "display.h"
#include "dispatcher.h"
#include "keyerstate.h"
#include "ports.h"

namespace {

enum : uint8_t { FIRST_ZARN2_REVISION = 20, FIRST_PADDLE_REPORT_REVISION = 22 };

const char *openCommText(int rc)
{
    switch (rc) {
    case ZARN_ERR_OPEN: return "Comm Open Failed!";
    case ZARN_ERR_GETSTATE: return "GetComState Failed!";
    case ZARN_ERR_SETSTATE: return "SetComState Failed!";
    default: return "Unknown Comm Error!";
    }
}

const char *attachText(int rc)
{
    switch (rc) {
    case ZARN_ERR_NOECHO: return "No Echo Response";
    case ZARN_ERR_ECHOMISMATCH: return "Echo Mismatch";
    default: return "Zarn does not respond";
    }
}

} // namespace

Attachment attachment_run()
{
    const KeyerPort &k = *ports().keyer;
    Attachment a;
    a.line = k.openLine(zarnf.comPort);
    if (a.line == 0)
        a.handshake = k.attach(&a.revision);
    return a;
}

bool attachment_taken(const Attachment &a)
{
    const KeyerPort &k = *ports().keyer;
    if (a.line != 0) {
        show_logLine(openCommText(a.line));
        show_logLine("\r\nCheck com port settings.");
        // The device and the system's reason, which the texts above leave
        // out: on Linux most often a missing dialout group membership.
        if (!k.openError().empty())
            show_logLine("\r\n" + k.openError());
        k.closeLine();
        return false;
    }
    show_logLine("\r\nAttach local Zarn: ");
    if (a.handshake != 0) {
        show_logLine(attachText(a.handshake));
        show_logLine("\r\nThe keyer's port: " + k.linePath());
        k.closeLine();
        return false;
    }
    g_zarnVersion = a.revision;
    return true;
}

void attachment_load()
{
    const KeyerPort &k = *ports().keyer;
    const uint8_t revision = g_zarnVersion;
    show_logLine("\r\nLoad local Zarn settings");
    update_defaults();
    if (revision < FIRST_ZARN2_REVISION) {
        k.zarn1Mode();
        g_isZarn2 = 0;
    } else {
        k.zarn2Mode();
        g_isZarn2 = 1;
        if (revision >= FIRST_PADDLE_REPORT_REVISION)
            k.paddleReports();
    }
    k.sidetone(zarnf.zarnState.stconst);
    keyer_setState(KEYER_OPEN);
}
