// SPDX-License-Identifier: GPL-3.0-or-later
// The program's icon: the letter V in Morse (three dits and a dah, in blue)
// above a straight key seen from the side: a black knob with a highlight on
// a brass lever, a contact and the pivot's bearing under the lever, the
// spring behind it, all on a wooden base. Outlines are dark shapes under
// lighter ones, a unit wider on each side, as in pixel art; edges lie on
// whole units, so that sizes that are multiples of 32 pixels stay sharp.
#include "icondesign.h"

namespace {

enum : std::uint32_t {
    MORSE_BLUE = 0x1F5FBF,
    KEY_BLACK = 0x202020,
    KNOB_SHINE = 0x8A8A8A,
    BRASS = 0xD4A017,
    BRASS_SHINE = 0xF5DC80,
    WOOD = 0x8B5A2B,
    WOOD_LIGHT = 0xB98550,
    WOOD_DARK = 0x5E3A18,
};

const std::vector<IconShape> design = {
    // V: dit, dit, dit, dah
    {IconEllipse{2, 2, 4, 4}, MORSE_BLUE},
    {IconEllipse{8, 2, 4, 4}, MORSE_BLUE},
    {IconEllipse{14, 2, 4, 4}, MORSE_BLUE},
    {IconBox{20, 2, 10, 4, 2}, MORSE_BLUE},
    // the contact under the knob's end, on its foot
    {IconBox{9, 21, 4, 5, 0}, KEY_BLACK},
    {IconBox{8, 25, 6, 1, 0}, KEY_BLACK},
    {IconBox{10, 21, 1, 4, 0}, BRASS_SHINE},
    {IconBox{11, 21, 1, 4, 0}, BRASS},
    // the pivot's bearing
    {IconBox{19, 21, 6, 5, 0}, KEY_BLACK},
    {IconBox{20, 21, 2, 5, 0}, BRASS_SHINE},
    {IconBox{22, 21, 2, 5, 0}, BRASS},
    // the spring at the lever's far end, its ends under the lever and the base
    {IconLine{{{27, 20}, {29, 21.5}, {27, 23}, {29, 24.5}, {27, 26}, {29, 27.5}}, 1}, KEY_BLACK},
    // the lever: outline, lit top, brass
    {IconBox{4, 17, 26, 4, 0}, KEY_BLACK},
    {IconBox{5, 18, 24, 1, 0}, BRASS_SHINE},
    {IconBox{5, 19, 24, 1, 0}, BRASS},
    // the knob on its neck, lit from the upper left
    {IconBox{6, 15, 4, 2, 0}, KEY_BLACK},
    {IconEllipse{2, 10, 12, 6}, KEY_BLACK},
    {IconEllipse{4, 12, 4, 2}, KNOB_SHINE},
    // the base: outline, lit top, wood, shadowed bottom
    {IconBox{1, 26, 30, 6, 0}, KEY_BLACK},
    {IconBox{2, 27, 28, 1, 0}, WOOD_LIGHT},
    {IconBox{2, 28, 28, 2, 0}, WOOD},
    {IconBox{2, 30, 28, 1, 0}, WOOD_DARK},
};

} // namespace

std::span<const IconShape> icon_design() { return design; }
