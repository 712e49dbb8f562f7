// SPDX-License-Identifier: GPL-3.0-or-later
// Comparing the text sent over the link with the remote keyer's line.
#include "soakcheck.h"

#include "command.h"
#include "link/packetstream.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// Characters a keyer keys: the text range of its command bytes.
bool isText(uint8_t b) { return b >= 0x20 && b < 0x80; }

std::string hex(uint8_t b)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X", b);
    return text;
}

// Bytes from..to of text as readable characters, a byte outside the text
// range as \xHH.
std::string shown(const Bytes &text, size_t from, size_t to)
{
    std::string out;
    for (size_t i = from; i < std::min(to, text.size()); ++i)
        out += isText(text[i]) ? std::string(1, static_cast<char>(text[i])) : "\\x" + hex(text[i]);
    return out;
}

// The neighbourhood of position at in text, the character at it in brackets.
std::string around(const Bytes &text, size_t at)
{
    constexpr size_t SPAN = 12;
    // The subtraction runs only when at exceeds SPAN, because a size_t would wrap below zero:
    // position 5 starts the excerpt at 0, position 20 starts it at 8.
    const size_t from = at > SPAN ? at - SPAN : 0;
    std::string out = "\"" + shown(text, from, at);
    // A position at the end of text, where the other side goes on longer, gets no brackets and
    // shows only the characters before it.
    if (at < text.size())
        out += "[" + shown(text, at, at + 1) + "]" + shown(text, at + 1, at + 1 + SPAN);
    return out + "\"";
}

const char *endName(SegmentEnd end)
{
    switch (end) {
    case SEGMENT_CLEAR: return "ended by a Clear";
    case SEGMENT_DROP: return "ended by a drop";
    default: return "still open";
    }
}

std::string segmentName(const std::vector<SentSegment> &sent, size_t k)
{
    return "segment " + std::to_string(k + 1) + " of " + std::to_string(sent.size()) + " (" + endName(sent[k].end) +
           ", " + std::to_string(sent[k].text.size()) + " characters sent)";
}

// What the first difference at position at looks like.
std::string kindOfDifference(const Bytes &sent, const Bytes &got, size_t at)
{
    // The caller must pass at < got.size(), since got[at] is read below without a check. This test
    // comes first because sent[at] does not exist once the sent text is used up.
    if (at >= sent.size())
        return "more arrived than was sent";
    if (at + 1 < sent.size() && at + 1 < got.size() && got[at] == sent[at + 1] && got[at + 1] == sent[at])
        return "two characters arrived out of order";
    // A doubled character shows up at its second copy: HELLLO against HELLO first differs at index
    // 4, where the received L equals sent[3].
    if (at > 0 && got[at] == sent[at - 1])
        return "a character arrived twice";
    // The received text goes on further on in the sent text: a stretch lost.
    const size_t run = std::min<size_t>(8, got.size() - at);
    // The shortest skip wins, and the bound keeps the whole run inside sent. With CQ CQ DE VANTREL
    // K sent and CQ CQ TREL K received, at is 6 and the run is the 6 characters left, TREL K; they
    // match at index 12, so skip is 6.
    for (size_t skip = 1; at + skip + run <= sent.size(); ++skip)
        if (std::equal(got.begin() + static_cast<long>(at), got.begin() + static_cast<long>(at + run),
                       sent.begin() + static_cast<long>(at + skip)))
            return skip == 1 ? "a character was lost" : std::to_string(skip) + " characters were lost";
    return "a different character arrived";
}

} // namespace

bool soak_sentSegments(const std::vector<LinkRelay::Connection> &carried, std::vector<SentSegment> *out,
                       std::string *problem)
{
    out->clear();
    // The string doubles as the result: an empty one means success at the end, so old text in it
    // would turn a good run into a failure.
    problem->clear();
    for (const LinkRelay::Connection &c : carried) {
        if (c.end == LinkRelay::END_NO_SERVER)
            continue;
        // Each connection opens one segment and each Clear in it one more, even when no text
        // follows, so that the cuts can be matched one for one with the clears on the keyer's
        // line.
        out->emplace_back();
        // A new stream for each connection keeps packet state from carrying over a drop.
        PacketStream stream;
        stream_feed(&stream, c.toServer.data(), c.toServer.size(), [&](const LinkPacket &p) {
            if (p.cmd == PKT_CHAR) {
                // Only the first bad character is reported, but each one still goes into the text,
                // so the counts stay complete.
                if (!isText(p.p1) && problem->empty())
                    *problem = "the control point sent a character that is no text: " + hex(p.p1);
                out->back().text.push_back(p.p1);
            } else if (p.cmd == PKT_CLEARBUF) {
                // The end is set before the next segment is added, because back() would otherwise
                // name the new one.
                out->back().end = SEGMENT_CLEAR;
                out->emplace_back();
            }
        });
        out->back().end = c.end == LinkRelay::END_OPEN ? SEGMENT_OPEN : SEGMENT_DROP;
    }
    return problem->empty();
}

namespace {

bool isReleaseOff(const SimCommand &cmd)
{
    constexpr uint8_t BUF_PTT = 0x18, BUF_KEY = 0x19;
    return (cmd.code == BUF_PTT || cmd.code == BUF_KEY) && cmd.argCount == 1 && cmd.args[0] == 0;
}

} // namespace

bool soak_receivedSegments(const Bytes &line, std::vector<Bytes> *out, std::string *problem)
{
    // One empty segment is there from the start, so the number of counted clears is the size less
    // one.
    out->assign(1, {});
    // cmd_feed is handed no parser object, so its state has to be reset here before a new line is
    // read.
    cmd_reset();
    bool opened = false; // the open command came, and the clear that follows every open not yet
    for (uint8_t b : line) {
        SimCommand cmd;
        // Bytes that do not yet complete a command stop here, so an argument such as the 41 in 02
        // 41 is not taken for text.
        if (!cmd_feed(b, &cmd))
            continue;
        switch (cmd.kind) {
        case CmdKind::Text: out->back().push_back(cmd.code); break;
        case CmdKind::Immediate:
            // The exchange runs only for a clear, so an open excuses just the first clear after
            // it; the next one starts a segment.
            if (cmd.code == CMD_CLEAR && !std::exchange(opened, false))
                out->emplace_back();
            break;
        case CmdKind::Admin:
            opened = opened || cmd.code == ADMIN_OPEN;
            break;
        case CmdKind::Ignored: break;
        case CmdKind::Buffered:
            // A release's buffered PTT off and key-down off, after a clear.
            if (isReleaseOff(cmd))
                break;
            // Other buffered commands fail like unknown ones, and out keeps the segments read so
            // far.
            [[fallthrough]];
        default:
            *problem = "the remote keyer's line holds a byte that is neither text nor a command the station writes: " +
                       hex(cmd.code);
            return false;
        }
    }
    return true;
}

SoakMark soak_markOfAll(const std::vector<SentSegment> &sent)
{
    // With nothing sent the mark is segment 0 with 0 characters, which the first, still empty,
    // received segment already meets.
    return sent.empty() ? SoakMark{} : SoakMark{sent.size() - 1, sent.back().text.size()};
}

bool soak_arrived(const std::vector<Bytes> &received, const SoakMark &mark)
{
    // Only lengths are compared here; that the characters are the right ones is for soak_compare
    // to find.
    return mark.segment < received.size() && received[mark.segment].size() >= mark.chars;
}

// Every segment's characters, sent and received, and what is missing from
// the ends of those cut by a drop or a Clear.
SoakTally soak_tally(const std::vector<SentSegment> &sent, const std::vector<Bytes> &received)
{
    SoakTally t;
    for (size_t k = 0; k < sent.size(); ++k) {
        const size_t got = k < received.size() ? received[k].size() : 0;
        t.sent += sent[k].text.size();
        t.received += got;
        // What an open segment lacks may still be on its way and is not counted as lost. The
        // comparison also keeps the subtraction from wrapping when more arrived than was sent.
        if (sent[k].end != SEGMENT_OPEN && got < sent[k].text.size()) {
            t.lost += sent[k].text.size() - got;
            t.mostLost = std::max(t.mostLost, sent[k].text.size() - got);
        }
    }
    return t;
}

bool soak_compare(const std::vector<SentSegment> &sent, const std::vector<Bytes> &received,
                  const std::vector<SoakMark> &marks, std::string *problem)
{
    // The counts must agree first, because the segments are paired by index below.
    if (received.size() != sent.size()) {
        *problem = "the remote keyer's buffer was cleared " + std::to_string(received.size() - 1) +
                   " times, but the control point's text was cut " + std::to_string(sent.size() - 1) +
                   " times (drops and Clears)";
        return false;
    }
    for (size_t k = 0; k < sent.size(); ++k) {
        const Bytes &s = sent[k].text, &r = received[k];
        // The search stops at the end of the shorter text. HEL against HELLO gives 3, all of r, so
        // a missing tail passes here; HELLOX gives 5 of 6 and is a fault.
        const size_t same = static_cast<size_t>(std::mismatch(r.begin(), r.end(), s.begin(), s.end()).first - r.begin());
        if (same < r.size()) {
            *problem = segmentName(sent, k) + ": " + kindOfDifference(s, r, same) + " at character " +
                       std::to_string(same + 1) + "; sent " + around(s, same) + ", received " + around(r, same);
            return false;
        }
    }
    // Each received text is known to be a prefix by now, so its length alone tells whether a mark
    // is met.
    for (const SoakMark &m : marks) {
        if (!soak_arrived(received, m)) {
            const size_t got = m.segment < received.size() ? received[m.segment].size() : 0;
            *problem = (m.segment < sent.size() ? segmentName(sent, m.segment) : "a segment that never came") +
                       ": of the " + std::to_string(m.chars) + " characters that had time to arrive, only " +
                       std::to_string(got) + " did";
            return false;
        }
    }
    return true;
}
