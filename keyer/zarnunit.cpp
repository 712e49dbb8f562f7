// SPDX-License-Identifier: GPL-3.0-or-later
// Units of the keyer's queued text.
#include "zarnunit.h"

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

int zarnunit_shownLength(const ZarnUnit &u)
{
    int n = 0;
    for (int i = 0; i < u.count; ++i)
        n += u.bytes[i] != 0;
    return n;
}

ZarnUnitStep zarnunit_feed(ZarnUnitReader *r, uint8_t b, ZarnUnit *out)
{
    ZarnUnit &p = r->partial;
    if (p.count == 0 && !zarn_beginsUnit(b))
        return ZARN_UNIT_REFUSED;
    p.bytes[p.count++] = b;
    if (p.count < zarn_unitLength(p.bytes[0]))
        return ZARN_UNIT_MORE;
    const bool drop = r->dropPartial;
    *out = p;
    zarnunit_reset(r);
    return drop ? ZARN_UNIT_DROPPED : ZARN_UNIT_WHOLE;
}

bool zarnunit_pending(const ZarnUnitReader &r) { return r.partial.count > 0; }

void zarnunit_dropPending(ZarnUnitReader *r)
{
    if (zarnunit_pending(*r))
        r->dropPartial = true;
}

void zarnunit_reset(ZarnUnitReader *r) { *r = ZarnUnitReader{}; }
