// SPDX-License-Identifier: GPL-3.0-or-later
// The timed paddle packets and the playout's figures.
#include "paddlepacket.h"

#include <algorithm>

namespace {

constexpr int BASE_BYTES = 6;             // the first change's time
constexpr int STATES_AT = 6;              // the states' byte
constexpr int OFFSETS_AT = 7;             // the later changes' offsets
constexpr int64_t OFFSET_UNIT_US = 10;
// The largest offset two bytes can carry: 65535 units of 10 us, or 655350 us.
constexpr int64_t OFFSET_MOST_US = 0xFFFF * OFFSET_UNIT_US;
constexpr int64_t FIGURE_UNIT_US = 100;   // the playout's figures' unit
constexpr int64_t BASE_MASK = (int64_t{1} << (8 * BASE_BYTES)) - 1;

// Writes the low bytes of value, most significant first, by filling from the last byte back;
// higher bits are dropped without notice.
void putBig(uint8_t *at, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        at[i] = static_cast<uint8_t>(value & 0xFF);
}

uint64_t getBig(const uint8_t *at, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | at[i];
    return value;
}

// A figure in units of 100 us, held to what 16 bits carry.
uint16_t figure(int64_t us)
{
    // Rounds up, so 101 us becomes 2 units and only zero or less gives 0; from 6553500 us on the
    // result stays at 65535.
    return static_cast<uint16_t>(std::clamp<int64_t>((us + FIGURE_UNIT_US - 1) / FIGURE_UNIT_US, 0, 0xFFFF));
}

} // namespace

// Tells whether next can share a packet with first without linkpacket_paddles clamping its offset,
// which would shift its time. A change earlier than first does not fit.
bool linkpacket_paddlesFit(const PaddleChange &first, const PaddleChange &next)
{
    const int64_t offset = next.atUs - first.atUs;
    return offset >= 0 && offset <= OFFSET_MOST_US;
}

LinkPacket linkpacket_paddles(const PaddleChange *changes, int n)
{
    // At least one change is packed even for n of 0 or less, so changes[0] must exist.
    n = std::clamp(n, 1, int{PADDLES_PER_PACKET});
    LinkPacket pkt = linkpacket_make(PKT_PADDLES, static_cast<uint8_t>(n));
    putBig(pkt.data, static_cast<uint64_t>(changes[0].atUs & BASE_MASK), BASE_BYTES);
    for (int i = 0; i < n; ++i) {
        // Two bits per change, the first lowest: states 1, 2 give 0x09. The OR relies on the data
        // area starting at zero.
        pkt.data[STATES_AT] |= static_cast<uint8_t>((changes[i].state & 0x03) << (2 * i));
        if (i > 0) {
            const int64_t offset = std::clamp<int64_t>(changes[i].atUs - changes[0].atUs, 0, OFFSET_MOST_US);
            // Offsets count from the first change, so rounding down never adds up: 1239 us is sent
            // as 123 and read back as 1230.
            putBig(pkt.data + OFFSETS_AT + 2 * (i - 1), static_cast<uint64_t>(offset / OFFSET_UNIT_US), 2);
        }
    }
    return pkt;
}

int linkpacket_paddlesOf(const LinkPacket &pkt, PaddleChange out[PADDLES_PER_PACKET])
{
    const int n = pkt.p1;
    // The count comes from the packet, so it is checked before it indexes out; on 0, out is left
    // untouched.
    if (n < 1 || n > PADDLES_PER_PACKET)
        return 0;
    const int64_t base = static_cast<int64_t>(getBig(pkt.data, BASE_BYTES));
    for (int i = 0; i < n; ++i) {
        const int64_t offset = i == 0 ? 0 : static_cast<int64_t>(getBig(pkt.data + OFFSETS_AT + 2 * (i - 1), 2));
        out[i] = {base + offset * OFFSET_UNIT_US, static_cast<uint8_t>((pkt.data[STATES_AT] >> (2 * i)) & 0x03)};
    }
    return n;
}

LinkPacket linkpacket_playout(const PlayoutFigures &f)
{
    LinkPacket pkt = linkpacket_make(PKT_PLAYOUT);
    putBig(pkt.data, figure(f.delayUs), 2);
    putBig(pkt.data + 2, figure(f.spreadUs), 2);
    // The late count takes four bytes as it is, neither scaled nor clamped.
    putBig(pkt.data + 4, f.late, 4);
    return pkt;
}

PlayoutFigures linkpacket_playoutOf(const LinkPacket &pkt)
{
    PlayoutFigures f;
    // Gives back the rounded figure, not the original: 101 us returns as 200.
    f.delayUs = static_cast<int64_t>(getBig(pkt.data, 2)) * FIGURE_UNIT_US;
    f.spreadUs = static_cast<int64_t>(getBig(pkt.data + 2, 2)) * FIGURE_UNIT_US;
    f.late = static_cast<uint32_t>(getBig(pkt.data + 4, 4));
    return f;
}
