// SPDX-License-Identifier: GPL-3.0-or-later
// Units of the keyer's queued text: the one place that knows what a unit is.
//
// The keyer takes its text as a stream of units, each worked off at its
// place in the keyer's own buffer: a character (0x20 to 0x7E), or a
// buffered command (0x18 to 0x1F) followed by all of its argument bytes,
// whatever their value. Any other byte in a unit's first place would act on
// the keyer as an immediate command (tune, the software paddle, a settings
// load that swallows what follows), so it begins no unit.
//
// A unit split by another stream's bytes, or cut at its command byte, makes
// the keyer take whatever comes next as the argument: so every store of
// queued text (the keyer backlog, the send ring, the station's record of
// what it keyed) takes and gives back whole units only, put together by a
// ZarnUnitReader from the bytes as they come.
//
// Thread context: pure functions, any thread. A ZarnUnitReader belongs to
// whoever holds the lock of its stream.
#pragma once

#include <cstdint>
#include <string>

// Buffered command codes: queued with their arguments, in order with the
// text; the keyer carries them out at their place in its own buffer.
enum : uint8_t {
    ZARN_BUF_PTT = 0x18,        // PTT on (not 0) or off (0)
    ZARN_BUF_KEY = 0x19,        // key down
    ZARN_BUF_WAIT = 0x1A,       // wait, seconds
    ZARN_BUF_MERGE = 0x1B,      // the next two characters make one sign
    ZARN_BUF_WPM = 0x1C,        // speed, WPM
    ZARN_BUF_HSCW = 0x1D,       // high-speed CW speed
    ZARN_BUF_CANCEL_WPM = 0x1E, // back to the speed before ZARN_BUF_WPM
    ZARN_BUF_NULL = 0x1F,       // nothing
};

inline constexpr int ZARN_UNIT_MAX = 3; // the longest unit: a merge and its two characters

struct ZarnUnit {
    uint8_t bytes[ZARN_UNIT_MAX] = {};
    uint8_t count = 0; // 1 to ZARN_UNIT_MAX once whole
};

// True for a character the keyer keys: 0x20 to 0x7E.
bool zarn_isChar(uint8_t ch);
// Whether byte b can begin a unit: a character or a buffered command's code.
bool zarn_beginsUnit(uint8_t b);
// How many bytes make the unit that begins with byte b: a buffered command
// with its arguments, anything else alone.
int zarn_unitLength(uint8_t b);

// A buffered PTT off or key-down off (18 00, 19 00): a unit that lets go of
// an output, which a backspace must never take back (the output would stay
// on).
bool zarnunit_turnsOutputOff(const ZarnUnit &u);
// A buffered speed (1C) or its cancel (1E), as a run's speed is followed.
bool zarnunit_setsSpeed(const ZarnUnit &u);
bool zarnunit_cancelsSpeed(const ZarnUnit &u);
// The keyer spends time on the unit, and reports busy meanwhile: a
// character, a wait, a merged sign, a key-down. Not: PTT, speeds, null.
bool zarnunit_takesTime(const ZarnUnit &u);
// The text that shows the unit in the send box: a character as itself, a
// buffered command as the message token that makes it ([P], [N], [M] with
// the two characters it merges, [X], and [Wnn], [Knn], [Snn], [Hnn] with
// the argument in at least two digits), so that the operator reads what the
// message said. A byte that is neither (a merged byte that is no
// character, the null command) shows as its value in hexadecimal in
// brackets, as [1F].
std::string zarnunit_shownText(const ZarnUnit &u);
// How many characters the send box shows for the unit: the length of its
// shown text.
int zarnunit_shownLength(const ZarnUnit &u);

// Puts units together from a stream of bytes.
struct ZarnUnitReader {
    ZarnUnit partial;         // the unit being put together; count bytes so far
    bool dropPartial = false; // the unit being put together is dropped once whole
};

enum ZarnUnitStep {
    ZARN_UNIT_MORE,    // the byte went into a unit that wants more
    ZARN_UNIT_WHOLE,   // the byte completed a unit, now in *out
    ZARN_UNIT_DROPPED, // the byte completed a unit that was to be dropped
    ZARN_UNIT_REFUSED, // the byte can begin no unit; nothing changed
};

// Feeds one byte of the stream.
ZarnUnitStep zarnunit_feed(ZarnUnitReader *r, uint8_t b, ZarnUnit *out);
// A unit is being put together (its arguments have not all come).
bool zarnunit_pending(const ZarnUnitReader &r);
// The unit being put together is dropped when its last argument comes, so
// that its arguments do not become text: a clear within one stream, whose
// sender may still send them.
void zarnunit_dropPending(ZarnUnitReader *r);
// Forgets everything: the stream has ended, and nothing of it may reach
// into the next.
void zarnunit_reset(ZarnUnitReader *r);
