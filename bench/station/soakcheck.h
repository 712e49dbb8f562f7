// SPDX-License-Identifier: GPL-3.0-or-later
// The soak benchmark's verdict on the text it sent: did every character the
// control point sent over the link reach the remote keyer's line exactly
// once and in order?
//
// The text is cut into segments at the points where the remote side throws
// away text it has not yet put on its keyer's line, on purpose: a drop of the
// link (the remote side clears its keyer's buffer when its control point
// goes) and the control point's Clear. On the sending side these points are
// the ends of the relay's connections and the clear packets in them; on the
// receiving side each is one clear command (0A) on the keyer's line, and the
// station puts 0A there for nothing else while the soak runs, but for the
// clear that follows every open command.
//
// In a segment, the received text must be a prefix of the sent text: every
// character arrives once, in order, none is skipped, and only a tail may be
// missing, made of what was still on its way at the drop or the clear (in
// the relay's and the remote side's sockets, and in the remote side's
// 64-byte send ring, where a paused or busy keyer holds it). Besides, marks
// name text that must have arrived whole: the benchmark waited for it while
// the link stayed up, so nothing of it may be missing.
#pragma once

#include "support/linkrelay.h"
#include "support/bytes.h"

#include <string>
#include <vector>

// How a segment ended.
enum SegmentEnd { SEGMENT_CLEAR, SEGMENT_DROP, SEGMENT_OPEN };

struct SentSegment {
    Bytes text; // the characters of the link's character packets, in order
    SegmentEnd end = SEGMENT_OPEN;
};

// The first `chars` characters of segment `segment` must have arrived.
struct SoakMark {
    size_t segment = 0;
    size_t chars = 0;
};

struct SoakTally {
    size_t sent = 0;     // characters the relay carried to the remote side
    size_t received = 0; // characters on the remote keyer's line
    size_t lost = 0;     // missing from the ends of segments cut by a drop or a clear
    size_t mostLost = 0; // the most missing from one such end
};

// The segments of what the relay carried from the control point (a
// connection that never reached the remote side carried nothing); false
// with *problem when a character packet holds anything but text.
bool soak_sentSegments(const std::vector<LinkRelay::Connection> &carried, std::vector<SentSegment> *out,
                       std::string *problem);
// The text on the remote keyer's line, read as the keyer reads it, cut at
// each clear command; false with *problem at a byte that is neither text nor
// a command the station writes itself.
bool soak_receivedSegments(const Bytes &line, std::vector<Bytes> *out, std::string *problem);
// The mark of everything sent so far.
SoakMark soak_markOfAll(const std::vector<SentSegment> &sent);
// True when what the mark names has arrived.
bool soak_arrived(const std::vector<Bytes> &received, const SoakMark &mark);
// The counts of both sides.
SoakTally soak_tally(const std::vector<SentSegment> &sent, const std::vector<Bytes> &received);
// Compares the two sides; false with *problem describing the first fault.
bool soak_compare(const std::vector<SentSegment> &sent, const std::vector<Bytes> &received,
                  const std::vector<SoakMark> &marks, std::string *problem);
