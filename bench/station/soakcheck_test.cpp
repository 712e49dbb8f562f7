// SPDX-License-Identifier: GPL-3.0-or-later
// The soak benchmark's check of the text: the link's character packets
// against a keyer line, with drops, Clears, commands among the text, and
// each kind of fault it must report.
#include "soakcheck.h"

#include "link/packet.h"

#include <gtest/gtest.h>

namespace {

// The bytes of one link packet.
Bytes packet(uint8_t cmd, uint8_t p1 = 0)
{
    // The packet has its full size with the other bytes zero, so packets joined end to end keep
    // their boundaries.
    Bytes b(sizeof(LinkPacket), 0);
    b[0] = PKT_SYNC;
    b[1] = cmd;
    b[2] = p1;
    return b;
}

// A connection that carried text (character packets), each '|' in it a
// Clear, among other packets as a control point sends them.
LinkRelay::Connection carried(const std::string &text, LinkRelay::End end)
{
    LinkRelay::Connection c;
    c.end = end;
    // None of these is a character or a Clear, so they must leave the segments untouched.
    c.toServer = concat({packet(PKT_PAUSE), packet(PKT_GETVERSION), packet(PKT_SETTINGS)});
    for (char ch : text) {
        const Bytes p = ch == '|' ? packet(PKT_CLEARBUF) : packet(PKT_CHAR, static_cast<uint8_t>(ch));
        c.toServer.insert(c.toServer.end(), p.begin(), p.end());
    }
    // The 7 lies outside the text range, so this packet also shows that only a character packet's
    // p1 is checked for text.
    const Bytes ping = packet(PKT_PING, 7);
    c.toServer.insert(c.toServer.end(), ping.begin(), ping.end());
    return c;
}

Bytes textOf(const std::string &text) { return Bytes(text.begin(), text.end()); }

// A remote keyer's line: the open handshake and a settings load whose bytes
// look like text, then the given parts.
Bytes line(std::initializer_list<Bytes> parts)
{
    // The 0A in the second row follows the open command and must not start a segment, so the first
    // given part lands in the first segment.
    Bytes all = {0x13, 0x13, 0x13, 0x00, 0x04, 0x55, 0x00, 0x02, // the handshake
                 0x0A, 0x0B, 0x00, 0x06, 0x00, 0x14, 0x00,       // what every open lets go of
                 0x0F};
    // These are 41 to 4F, the letters A to O. They are arguments of the settings load, and reading
    // them as text would put 15 characters ahead of the first part.
    for (uint8_t b = 0x41; b < 0x41 + 15; ++b)
        all.push_back(b);
    all.insert(all.end(), {0x07, 0x15, 0x00, 0x0B, 0x00, 0x0F, 0x13});
    for (const Bytes &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Defined ahead of faultCases, whose entries copy it while they are initialized. The open's own
// clear has gone by in line(), so each use of this one cuts the text.
const Bytes CLEAR = {0x0A};

struct Verdict {
    bool ok;
    SoakTally tally;
    std::string problem;
};

Verdict check(const std::vector<LinkRelay::Connection> &connections, const Bytes &keyerLine,
              const std::vector<SoakMark> &marks = {})
{
    std::vector<SentSegment> sent;
    std::vector<Bytes> received;
    Verdict v{false, {}, ""};
    // The chain stops at the first step that fails, so the problem text stays that step's and the
    // comparison never sees half-read segments.
    v.ok = soak_sentSegments(connections, &sent, &v.problem) &&
           soak_receivedSegments(keyerLine, &received, &v.problem) &&
           soak_compare(sent, received, marks, &v.problem);
    // The tally is taken after a failure too; received may then have fewer segments than sent, and
    // the absent ones count as 0 characters.
    v.tally = soak_tally(sent, received);
    return v;
}

TEST(SoakCheck, TextThatArrivedWholeAmongCommandsPasses)
{
    // The 41 after 02 is an argument that looks like the letter A. If it were taken for text, the
    // line would read CQA DE and differ at character 3.
    const Verdict v = check({carried("CQ DE", LinkRelay::END_OPEN)},
                            line({textOf("CQ"), {0x02, 0x41}, textOf(" D"), {0x06, 0x01, 0x06, 0x00}, textOf("E")}));
    EXPECT_TRUE(v.ok) << v.problem;
    EXPECT_EQ(v.tally.sent, 5u);
    EXPECT_EQ(v.tally.received, 5u);
    EXPECT_EQ(v.tally.lost, 0u);
}

TEST(SoakCheck, ATailMissingAtADropOrAClearIsAllowed)
{
    // The Clear and the drop make three segments: HELLO arrives as HEL, AB as A, and WORLD whole.
    // That is 5 + 2 + 5 = 12 sent, 3 + 1 + 5 = 9 received, 2 + 1 = 3 lost, and at most 2 from one
    // end.
    const Verdict v = check({carried("HELLO|AB", LinkRelay::END_CLOSED), carried("WORLD", LinkRelay::END_OPEN)},
                            line({textOf("HEL"), CLEAR, textOf("A"), CLEAR, textOf("WORLD")}));
    EXPECT_TRUE(v.ok) << v.problem;
    EXPECT_EQ(v.tally.sent, 12u);
    EXPECT_EQ(v.tally.received, 9u);
    EXPECT_EQ(v.tally.lost, 3u);
    EXPECT_EQ(v.tally.mostLost, 2u);
}

TEST(SoakCheck, AConnectionThatNeverReachedTheServerCarriedNothing)
{
    // A segment for the middle connection would make three sent against two received, and the
    // comparison would fail on the count.
    const Verdict v = check({carried("AB", LinkRelay::END_CLOSED), {{}, LinkRelay::END_NO_SERVER},
                             carried("CD", LinkRelay::END_OPEN)},
                            line({textOf("AB"), CLEAR, textOf("CD")}));
    EXPECT_TRUE(v.ok) << v.problem;
}

TEST(SoakCheck, TextThatHadTimeToArriveAndDidPasses)
{
    // The mark asks for 4 characters of segment 0, exactly as many as arrived, so the limit itself
    // counts as met.
    EXPECT_TRUE(check({carried("ABCD", LinkRelay::END_OPEN)}, line({textOf("ABCD")}), {{0, 4}}).ok);
}

// Each fault the check must find, and what its report says.
struct FaultCase {
    // It becomes part of the test's name through the generator below, so it must be unique and
    // hold only letters, digits or underscores.
    const char *name;
    std::vector<LinkRelay::Connection> connections;
    Bytes keyerLine;
    std::vector<SoakMark> marks;
    std::vector<std::string> said; // pieces of the report
};

// Each case breaks one rule. In the first, HLLO against HELLO differs at index 1, and the
// remaining LLO matches the sent text one place further on, so one character is reported lost at
// character 2. In TextFromAnEarlierSegmentAfterTheClear the late C meets X at the start of the
// second segment, although it would have fitted the first.
const FaultCase faultCases[] = {
    {"ACharacterLostInsideASegment",
     {carried("HELLO", LinkRelay::END_CLOSED), carried("", LinkRelay::END_OPEN)},
     line({textOf("HLLO"), CLEAR}),
     {},
     {"segment 1 of 2", "a character was lost at character 2"}},
    {"AStretchLostInsideASegment",
     {carried("CQ CQ DE VANTREL K", LinkRelay::END_OPEN)},
     line({textOf("CQ CQ TREL K")}),
     {},
     {"6 characters were lost at character 7"}},
    {"ACharacterTwice", {carried("HELLO", LinkRelay::END_OPEN)}, line({textOf("HELLLO")}), {}, {"a character arrived twice"}},
    {"CharactersOutOfOrder", {carried("HELLO", LinkRelay::END_OPEN)}, line({textOf("HLELO")}), {}, {"out of order"}},
    {"TextFromAnEarlierSegmentAfterTheClear",
     {carried("ABC", LinkRelay::END_CLOSED), carried("XY", LinkRelay::END_OPEN)},
     line({textOf("AB"), CLEAR, textOf("CXY")}),
     {},
     {"segment 2 of 2"}},
    {"AClearTheLinkDoesNotAccountFor",
     {carried("ABCD", LinkRelay::END_OPEN)},
     line({textOf("AB"), CLEAR, textOf("CD")}),
     {},
     {"cleared 1 times"}},
    {"TextMissingThatHadTimeToArrive", {carried("ABCD", LinkRelay::END_OPEN)}, line({textOf("AB")}), {{0, 4}}, {"only 2 did"}},
    {"ACharacterThatIsNoText",
     {carried(std::string("A\x1A"), LinkRelay::END_OPEN)},
     line({textOf("A")}),
     {},
     {"no text: 1A"}},
    {"ABufferedCommandOnTheLine",
     {carried("AB", LinkRelay::END_OPEN)},
     line({textOf("A"), {0x1A, 0x03}, textOf("B")}),
     {},
     {"neither text nor a command"}},
};

class SoakFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SoakFault, FailsAndSaysWhat)
{
    // The report is searched for pieces, not compared whole, so its other wording can change
    // without breaking a case.
    const FaultCase &c = GetParam();
    const Verdict v = check(c.connections, c.keyerLine, c.marks);
    EXPECT_FALSE(v.ok);
    for (const std::string &piece : c.said)
        EXPECT_NE(v.problem.find(piece), std::string::npos) << v.problem;
}

INSTANTIATE_TEST_SUITE_P(Faults, SoakFault, ::testing::ValuesIn(faultCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(SoakCheck, TheMarkOfAllNamesTheLastSegmentWhole)
{
    std::vector<SentSegment> sent;
    std::string problem;
    // The Clear leaves AB as segment 0 and CDE as segment 1, so the mark is segment 1 with 3
    // characters. It says nothing about AB, whose tail the Clear may have cut.
    ASSERT_TRUE(soak_sentSegments({carried("AB|CDE", LinkRelay::END_OPEN)}, &sent, &problem));
    const SoakMark m = soak_markOfAll(sent);
    EXPECT_EQ(m.segment, 1u);
    EXPECT_EQ(m.chars, 3u);
}

} // namespace
