// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer settings record: the fifteen one-byte operating parameters of a
// Zarn keyer, in the order the keyer's load-defaults command takes them.
//
// The same fifteen bytes travel unchanged in the station configuration file,
// in every link packet, behind the keyer's load command and in the keyer
// module's copies of the wanted and the last-sent settings. Nothing between
// the fields; copied byte for byte wherever it goes.
#pragma once

#include <cstddef>
#include <cstdint>

struct ZarnSettings {
    uint8_t modereg;     // mode register, bits below
    uint8_t speed;       // words per minute; 0: the speed follows the keyer's pot ("Pot Lock")
    uint8_t stconst;     // sidetone: bits 6-0 tone code n (4000/n Hz), bit 7 "Paddle Only" (Zarn2)
    uint8_t weight;      // keying weight, 10 to 90
    uint8_t leadin;      // PTT lead-in, keyer time units, 0 to 250
    uint8_t tail;        // PTT tail, keyer time units, 0 to 250
    uint8_t minwpm;      // lowest speed of the pot
    uint8_t wpmrange;    // span of the pot: its highest speed is minwpm + wpmrange
    uint8_t xtnd;        // first-element extension, 0 to 250
    uint8_t kcomp;       // keying compensation, 0 to 250
    uint8_t farns;       // Farnsworth speed, 0 (off) or 10 to 99
    uint8_t sampadj;     // paddle sampling adjustment, 10 to 90
    uint8_t ditdahratio; // dit/dah ratio, 33 to 66
    uint8_t pincfg;      // output pin configuration, bits below
    uint8_t potrange;    // third value of the pot set-up; always 255
};
static_assert(sizeof(ZarnSettings) == 15, "the settings record is fifteen bytes on every wire");
static_assert(offsetof(ZarnSettings, speed) == 1 && offsetof(ZarnSettings, minwpm) == 6 &&
              offsetof(ZarnSettings, pincfg) == 13 && offsetof(ZarnSettings, potrange) == 14);

// Bits of modereg.
enum : uint8_t {
    MODE_PADDLE_DOG_OFF = 0x80,
    MODE_PADDLE_ECHO = 0x40,
    MODE_KEYER_MASK = 0x30,   // 00 Iambic B, 01 Iambic A, 10 Ultimatic, 11 VibroBug
    MODE_SWAP = 0x08,
    MODE_SERIAL_ECHO = 0x04,
    MODE_AUTOSPACE = 0x02,
    MODE_CT_SPACING = 0x01,
};

// Bits of pincfg.
enum : uint8_t {
    PIN_ULTIMATIC_MASK = 0xC0, // 00 Ultimatic, 01 UltimDit, 10 UltimDah
    PIN_HANG_MASK = 0x30,      // paddle hang time
    PIN_KEY2 = 0x08,
    PIN_KEY1 = 0x04,
    PIN_SIDETONE = 0x02,
    PIN_PTT = 0x01,
};

// The keying outputs: a set-up that names neither keys nothing.
inline constexpr uint8_t PIN_KEYING_MASK = PIN_KEY1 | PIN_KEY2;
// What such a set-up is keyed with instead: output 1 with the sidetone, the
// entry that both models' lists have ("Port 1, Tone On" of a Zarn2, "P3=Key,
// P5=Tone" of a Zarn1); PTT and the other bits stay as they are.
inline constexpr uint8_t PIN_FIRST_KEYING = PIN_KEY1 | PIN_SIDETONE;

// zs with a keying output: as it is when it names one, else with
// PIN_FIRST_KEYING. A first start's settings name none.
constexpr ZarnSettings zarn_withKeyingOutput(ZarnSettings zs)
{
    if (!(zs.pincfg & PIN_KEYING_MASK))
        zs.pincfg = static_cast<uint8_t>(zs.pincfg | PIN_FIRST_KEYING);
    return zs;
}

// Bit 7 of stconst: sidetone for paddle keying only (Zarn2).
enum : uint8_t { STCONST_PADDLE_ONLY = 0x80 };

// The settings of a fresh configuration:
// 00 10 05 32 00 00 05 14 00 00 00 32 32 00 FF.
inline constexpr ZarnSettings ZARN_FIRST_START_SETTINGS = {0x00, 16, 5, 50, 0, 0, 5, 20, 0, 0, 0, 50, 50, 0x00, 255};
