// SPDX-License-Identifier: GPL-3.0-or-later
// Units of the keyer's queued text.
#include "zarnunit.h"

#include <cstdio>

// Sorts the bytes of queued text into units by their first byte, answers questions about a unit's
// effect, and renders it for display. A stream goes byte by byte through zarnunit_feed, which
// holds the unfinished unit in the caller's reader and hands it out at the length zarn_unitLength
// gives. The other queries look only at the unit or reader passed in, so the reader is the sole
// state kept between calls.
bool zarn_isChar(uint8_t ch) { return ch >= 0x20 && ch <= 0x7E; }

bool zarn_beginsUnit(uint8_t b) { return zarn_isChar(b) || (b >= ZARN_BUF_PTT && b <= ZARN_BUF_NULL); }

int zarn_unitLength(uint8_t b)
{
    switch (b) {
    case ZARN_BUF_PTT:
    case ZARN_BUF_KEY:
    case ZARN_BUF_WAIT:
    case ZARN_BUF_WPM:
    case ZARN_BUF_HSCW: return 2;
    case ZARN_BUF_MERGE: return 3;
    default: return 1;
    }
}

bool zarnunit_turnsOutputOff(const ZarnUnit &u)
{
    // The count matters: unfilled bytes are 0, so a lone 18 would otherwise pass for 18 00.
    return u.count == 2 && (u.bytes[0] == ZARN_BUF_PTT || u.bytes[0] == ZARN_BUF_KEY) && u.bytes[1] == 0;
}

bool zarnunit_setsSpeed(const ZarnUnit &u) { return u.count > 0 && u.bytes[0] == ZARN_BUF_WPM; }

bool zarnunit_cancelsSpeed(const ZarnUnit &u) { return u.count > 0 && u.bytes[0] == ZARN_BUF_CANCEL_WPM; }

bool zarnunit_takesTime(const ZarnUnit &u)
{
    if (u.count == 0)
        return false;
    switch (u.bytes[0]) {
    case ZARN_BUF_WAIT:
    case ZARN_BUF_MERGE:
    case ZARN_BUF_KEY: return true;
    default: return zarn_isChar(u.bytes[0]);
    }
}

namespace {

// A byte the unit holds as such: a character itself, anything else its
// value in brackets.
std::string byteText(uint8_t b)
{
    if (zarn_isChar(b))
        return std::string(1, static_cast<char>(b));
    char text[8];
    std::snprintf(text, sizeof text, "[%02X]", b);
    return text;
}

// A token with its argument in at least two digits, as the message editor
// writes it.
std::string argumentToken(char letter, uint8_t argument)
{
    // The largest argument, 255, gives six characters such as [W255], which fit with the
    // terminator.
    char text[8];
    std::snprintf(text, sizeof text, "[%c%02u]", letter, argument);
    return text;
}

} // namespace

std::string zarnunit_shownText(const ZarnUnit &u)
{
    if (u.count == 0)
        return "";
    const uint8_t code = u.bytes[0];
    const uint8_t argument = u.count > 1 ? u.bytes[1] : 0;
    switch (code) {
    case ZARN_BUF_PTT: return argument ? "[P]" : "[N]";
    case ZARN_BUF_KEY: return argumentToken('K', argument);
    case ZARN_BUF_WAIT: return argumentToken('W', argument);
    case ZARN_BUF_WPM: return argumentToken('S', argument);
    case ZARN_BUF_HSCW: return argumentToken('H', argument);
    case ZARN_BUF_CANCEL_WPM: return "[X]";
    case ZARN_BUF_MERGE: {
        std::string text = "[M]";
        // Starts past the command code, so 1B 41 07 shows as [M]A[07].
        for (int i = 1; i < u.count; ++i)
            text += byteText(u.bytes[i]);
        return text;
    }
    default: return byteText(code);
    }
}

int zarnunit_shownLength(const ZarnUnit &u) { return static_cast<int>(zarnunit_shownText(u).size()); }

ZarnUnitStep zarnunit_feed(ZarnUnitReader *r, uint8_t b, ZarnUnit *out)
{
    ZarnUnit &p = r->partial;
    // Only a first byte is checked; in 1A 05 the 05 is taken as an argument, though it could begin
    // no unit.
    if (p.count == 0 && !zarn_beginsUnit(b))
        return ZARN_UNIT_REFUSED;
    p.bytes[p.count++] = b;
    if (p.count < zarn_unitLength(p.bytes[0]))
        return ZARN_UNIT_MORE;
    // Read before the reset below clears it. A dropped unit is still copied to *out, so callers
    // must go by the returned step.
    const bool drop = r->dropPartial;
    *out = p;
    zarnunit_reset(r);
    return drop ? ZARN_UNIT_DROPPED : ZARN_UNIT_WHOLE;
}

bool zarnunit_pending(const ZarnUnitReader &r) { return r.partial.count > 0; }

void zarnunit_dropPending(ZarnUnitReader *r)
{
    // With nothing pending, the flag would stay set and drop the next unit instead.
    if (zarnunit_pending(*r))
        r->dropPartial = true;
}

void zarnunit_reset(ZarnUnitReader *r) { *r = ZarnUnitReader{}; }
