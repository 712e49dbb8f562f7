// SPDX-License-Identifier: GPL-3.0-or-later
// The playout of the peer's paddle changes, which come with their times on
// the peer's clock (PKT_PADDLES), on this station's keyer: each is played at
// its time plus one base, the same for every change of a run of keying, so
// that the keyer's software paddle gets them at the intervals the peer's
// operator made them, whatever the network did to each packet on the way.
//
// The base is the smallest offset of arrival against stamp over the window
// (the last 30 s, at most 512 changes) plus the playout delay, which absorbs
// the network's jitter:
//   - the delay the spread of those offsets asks for is the largest but one
//     less the smallest (one late packet alone asks for nothing), plus a
//     margin of 3 ms, and at most 250 ms; a connection's first run starts
//     with 80 ms, before there is a spread to go by;
//   - the base changes only as a run begins, never inside one, where it
//     would stretch or shrink an element or a gap: a run begins with the
//     first change after the keyer reported itself idle (a sign ended)
//     since the last change was played, or after 2 s of open paddles;
//   - then the delay rises at once to what the spread asks, and falls
//     towards it by at most 5 ms a run, once 32 offsets were seen.
// A change that comes after its time is played at once and counted late.
// The keyer module holds each change until its time (zarn_directkeyAt); a
// release drops what it holds, so nothing of a playout is keyed after a
// Clear, the link's end, Close or Exit, and the software paddle is left
// open.
//
// The figures (the delay, the spread, the late changes) are reported a
// while after they change (RT_PLAYOUT_CHANGED: to the peer and the view),
// and to the journal once a minute while the peer keys.
//
// Thread context: playout_take, playout_figures and playout_forget on the
// main thread; playout_keyerStatus on the keyer's receive thread.
#pragma once

#include "link/paddlepacket.h"

#include <cstdint>

// Plays changes[0 .. n) that arrived at arrivalUs (the station's clock).
void playout_take(const PaddleChange *changes, int n, int64_t arrivalUs);
// The playout's figures now.
PlayoutFigures playout_figures();
// A connection began or ended: no window, no run, no figures, nothing to
// report.
void playout_forget();
// A status from this station's keyer (ZARN_ST_* bits): when it says idle,
// a sign has ended.
void playout_keyerStatus(uint8_t bits);
