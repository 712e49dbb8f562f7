// SPDX-License-Identifier: GPL-3.0-or-later
// The program's icon as one table of shapes in a 32-unit square, drawn in
// order, each over the ones before it. Both renderers of vantrel_drawicon
// (the PNG images and the SVG) draw this table and nothing else.
#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

inline constexpr int ICON_UNITS = 32; // the design's square is ICON_UNITS wide and high

struct IconPoint {
    double x, y;
};

// A rectangle with rounded corners (radius 0: square ones), filled.
struct IconBox {
    double x, y, w, h, radius;
};

// The ellipse inside a rectangle, filled.
struct IconEllipse {
    double x, y, w, h;
};

// An open line through points, stroked with flat ends and sharp corners.
struct IconLine {
    std::vector<IconPoint> points;
    double width;
};

struct IconShape {
    std::variant<IconBox, IconEllipse, IconLine> form;
    std::uint32_t rgb; // its colour, 0xRRGGBB, opaque
};

// The design: the letter V in Morse above a straight key seen from the side.
std::span<const IconShape> icon_design();
