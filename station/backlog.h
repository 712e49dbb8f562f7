// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer backlog: text for the local keyer that its 64-byte send ring
// cannot take yet waits here, and goes into the ring, in order, as the ring
// drains. Everything the station queues for its keyer comes through it, from
// two streams: this station's own (typed text and message runs, a control
// point's own copy of what it sends among them) and the peer's (PKT_CHAR).
//
// The backlog holds BACKLOG_SIZE bytes: several stored messages with their
// buffered commands and a fast typist over a slow link. Each stream's bytes
// are put together into whole units (keyer/zarnunit.h) before they enter,
// so the two streams never split each other's commands and the keyer never
// gets part of a command from here. A unit that finds the backlog full is
// dropped whole; backlog_tick() logs how many bytes once the burst is over.
//
// The ring is fed where text arrives and by a feeder thread of this module,
// which sleeps until the keyer reports that its ring drained (the keyer's
// flow hook, through flow_changed()); it never polls.
//
// Flow stop: while more than BACKLOG_XOFF_ABOVE bytes wait here (the ring in
// front of them then full), backlog_xoff() is 1, until fewer than
// BACKLOG_XON_BELOW wait; each change is reported to the peer (peerflow.h).
//
// Thread context: backlog_put from the main thread (typing, the link) and a
// message sender; backlog_backspace, backlog_drop, backlog_endStream and
// backlog_tick from the main thread; backlog_start and backlog_stop from the
// main thread at the program's start and end.
#pragma once

#include <cstdint>

inline constexpr int BACKLOG_SIZE = 4096;
// The marks of the flow stop, in bytes waiting here with the 64-byte ring
// full in front of them: stop above 512 queued for the keyer in all, go again
// below 256, which at the fastest keying still is many seconds of text, far
// more than a round trip on any link.
inline constexpr int BACKLOG_XOFF_ABOVE = 448;
inline constexpr int BACKLOG_XON_BELOW = 192;

// Where the bytes come from: each stream is put together into units of its
// own.
enum BacklogStream { BACKLOG_OWN, BACKLOG_PEER };

// Starts the feeder thread. Text put before it runs still goes into the
// ring as far as it fits. xoffChanged (peerflow.h: peerflow_changed) is
// called, on the thread that moved it, whenever backlog_xoff() changes.
void backlog_start(void (*xoffChanged)());
// Drops what waits and ends the feeder thread.
void backlog_stop();
// Queues one byte of a stream for the local keyer, after what waits: ZARN_OK
// (also when a full backlog dropped its unit), ZARN_ERR_NOTOPEN while no
// keyer is open (the text would have nowhere to go), or ZARN_ERR_NOTTEXT for
// a byte that can begin no unit of text (zarn_beginsUnit), which is not
// queued.
int backlog_put(BacklogStream stream, uint8_t b);

// What a backspace found here.
enum BacklogBackspace {
    BACKLOG_TAKEN, // the stream's newest unit waiting here was taken back
    BACKLOG_NONE,  // nothing of the stream waits here: the ring and the keyer take the backspace
    BACKLOG_KEPT,  // the newest unit lets an output go (18 00, 19 00), or is not whole yet: nothing taken
};
BacklogBackspace backlog_backspace(BacklogStream stream);
// A clear: what waits here is dropped, and so is a unit of either stream
// that is still being put together, once its last argument comes (its
// sender may still send them; they must not become text). A Clear does this
// before the keyer's release (release.h), so that nothing that waited is
// keyed afterwards.
void backlog_drop();
// The stream ended (the peer's with its connection; this station's when its
// message run was stopped for good): a unit of it still being put together
// is forgotten, so that nothing of it reaches into what comes next.
void backlog_endStream(BacklogStream stream);
// The backlog's flow stop: 1 while above the high mark, until below the low.
int backlog_xoff();
// Bytes waiting here.
int backlog_count();
// The 2-second tick: a burst of drops that has ended gets its log line (a
// flood that goes on gets one a minute).
void backlog_tick();
