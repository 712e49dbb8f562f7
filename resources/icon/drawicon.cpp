// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel_drawicon: draws the program's icon (icondesign.cpp) into a hicolor
// icon theme's folder, run at build time:
//   vantrel_drawicon DIR SIZE...
// writes DIR/SIZExSIZE/apps/vantrel.png for each SIZE (antialiased, on a
// transparent background) and DIR/scalable/apps/vantrel.svg (SVG 1.1).
// It draws with QPainter on a QImage and needs no display.
#include "icondesign.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Turns one table of shapes into a set of PNG files and one SVG file. For each size on the command
// line, drawAll checks the number, has the folder made and paints the table scaled to that many
// pixels; the SVG is written once, after the last PNG. The first failure ends the run with a
// message and exit status 1, and images already written stay on disk. Both renderers go through
// the table in order, since later shapes cover earlier ones.
enum { MIN_SIZE = 1, MAX_SIZE = 4096 };

// A visitor of a shape's form made of one lambda for each form.
template <class... F> struct Overloaded : F... {
    using F::operator()...;
};
// Lets Overloaded{...} take its base types from the lambdas passed in, whose types have no name to
// write.
template <class... F> Overloaded(F...) -> Overloaded<F...>;

// ---- PNG

QColor qtColour(std::uint32_t rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb)); }

void paintShape(QPainter &p, const IconShape &s)
{
    const QColor colour = qtColour(s.rgb);
    // Set anew for each shape, because a line leaves its own pen and an empty brush in the
    // painter.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // A form added to the variant without a lambda here does not compile, so none can be skipped
    // silently.
    std::visit(Overloaded{
                   [&](const IconBox &b) { p.drawRoundedRect(QRectF(b.x, b.y, b.w, b.h), b.radius, b.radius); },
                   [&](const IconEllipse &e) { p.drawEllipse(QRectF(e.x, e.y, e.w, e.h)); },
                   [&](const IconLine &l) {
                       QPolygonF line;
                       for (const IconPoint &pt : l.points)
                           line << QPointF(pt.x, pt.y);
                       p.setPen(QPen(colour, l.width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
                       p.setBrush(Qt::NoBrush);
                       p.drawPolyline(line);
                   },
               },
               s.form);
}

bool writePng(const std::filesystem::path &file, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the shapes do not cover the whole square.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Shapes keep their design units: size 48 gives a factor of 1.5. Whole-number division would
    // give 1, and 0 for size 16.
    p.scale(double(size) / ICON_UNITS, double(size) / ICON_UNITS);
    for (const IconShape &s : icon_design())
        paintShape(p, s);
    p.end();
    return image.save(QString::fromStdString(file.string()), "PNG");
}

// ---- SVG

std::string svgColour(std::uint32_t rgb)
{
    // Room for '#', six digits and the final zero. %06X keeps leading zeros, so 0x00102A becomes
    // #00102A.
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb));
    return text;
}

void writeSvgShape(std::ostream &out, const IconShape &s)
{
    const std::string colour = svgColour(s.rgb);
    std::visit(Overloaded{
                   [&](const IconBox &b) {
                       out << "  <rect x=\"" << b.x << "\" y=\"" << b.y << "\" width=\"" << b.w << "\" height=\"" << b.h
                           << "\" rx=\"" << b.radius << "\" fill=\"" << colour << "\"/>\n";
                   },
                   [&](const IconEllipse &e) {
                       // SVG wants centre and radii where the table has a corner and a size: {2,
                       // 10, 12, 6} becomes centre 8,13 with radii 6 and 3.
                       out << "  <ellipse cx=\"" << e.x + e.w / 2 << "\" cy=\"" << e.y + e.h / 2 << "\" rx=\"" << e.w / 2
                           << "\" ry=\"" << e.h / 2 << "\" fill=\"" << colour << "\"/>\n";
                   },
                   [&](const IconLine &l) {
                       out << "  <polyline points=\"";
                       // The loop must go by reference: the first point is known by its address
                       // and gets no space before it, as in "27,20 29,21.5".
                       for (const IconPoint &pt : l.points)
                           out << (&pt == &l.points.front() ? "" : " ") << pt.x << ',' << pt.y;
                       // Without fill="none" SVG would fill the area the open line encloses.
                       out << "\" fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"" << l.width
                           << "\" stroke-linecap=\"butt\" stroke-linejoin=\"miter\"/>\n";
                   },
               },
               s.form);
}

bool writeSvg(const std::filesystem::path &file)
{
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << ICON_UNITS << "\" height=\""
        << ICON_UNITS << "\" viewBox=\"0 0 " << ICON_UNITS << ' ' << ICON_UNITS << "\">\n";
    for (const IconShape &s : icon_design())
        writeSvgShape(out, s);
    out << "</svg>\n";
    std::ofstream f(file, std::ios::binary);
    f << out.str();
    // A failed open or write leaves the stream in error, and flushing first brings out errors of
    // data still in the buffer.
    return bool(f.flush());
}

// ---- the theme's folder

bool parseSize(const char *text, int *size)
{
    const char *end = text + std::char_traits<char>::length(text);
    // The whole text must be the number: "48px" stops before the end, "+48" and an empty text do
    // not parse, and a value too large for int sets err.
    const auto [rest, err] = std::from_chars(text, end, *size);
    return err == std::errc() && rest == end && *size >= MIN_SIZE && *size <= MAX_SIZE;
}

// DIR/SUB/apps/vantrel.EXT, with its folders made.
std::filesystem::path themeFile(const std::filesystem::path &dir, const std::string &sub, const char *ext)
{
    const std::filesystem::path folder = dir / sub / "apps";
    // Folders that already exist are fine; a real failure throws, and main reports it.
    std::filesystem::create_directories(folder);
    return folder / (std::string("vantrel.") + ext);
}

// Returns false every time, so a caller can report and give up in one return statement.
bool fail(const std::string &what)
{
    std::fprintf(stderr, "vantrel_drawicon: %s\n", what.c_str());
    return false;
}

bool drawAll(const std::filesystem::path &dir, int nSizes, char **sizes)
{
    for (int i = 0; i < nSizes; ++i) {
        int size = 0;
        if (!parseSize(sizes[i], &size))
            return fail(std::string("not a size in pixels: ") + sizes[i]);
        const std::string square = std::to_string(size) + 'x' + std::to_string(size);
        if (!writePng(themeFile(dir, square, "png"), size))
            return fail("cannot write the " + square + " image");
    }
    return writeSvg(themeFile(dir, "scalable", "svg")) || fail("cannot write the SVG image");
}

} // namespace

int main(int argc, char **argv)
{
    // At least one size is required; wrong usage exits with 2, a failed drawing with 1.
    if (argc < 3) {
        std::fprintf(stderr, "usage: vantrel_drawicon DIR SIZE...\n");
        return 2;
    }
    try {
        return drawAll(argv[1], argc - 2, argv + 2) ? 0 : 1;
    } catch (const std::filesystem::filesystem_error &e) {
        fail(e.what());
        return 1;
    }
}
