/*
 * Builds an SVG document as text in a single stream. The constructor writes the header and the
 * opening tag, each drawing call appends its element at once, and `finish` adds the closing tag
 * and hands out the text. Nothing is kept beside the stream, so elements cannot be reordered or
 * taken back, and later ones paint over earlier ones. The caller must pair `openGroup` with
 * `closeGroup`. The title and text contents are escaped, while colours, dashes, anchors and ids
 * are written as given and must already be valid attribute values.
 */
#include "preview/svg/SvgCanvas.h"

#include "common/XmlText.h"
#include "preview/svg/SvgNumbers.h"

namespace firepoint::tools::svg {
namespace {

// Entities for XML's own characters; what XML cannot hold at all was replaced before.
std::string escaped(const std::string& raw) {
    // The cleaned text is read once and the result built apart from it, so the ampersand of an
    // entity just written is not escaped again: R&D becomes R&amp;D.
    const std::string text = xmlText(raw);
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

// Used for coordinates that come out of projections: 12.34 is written as 12.3, which keeps the
// document short.
std::string place(double value) {
    return fixedDecimals(value, 1);
}

}  // namespace

SvgCanvas::SvgCanvas(double width, double height, const std::string& title) {
    // The view box repeats the width and height, so one user unit is one pixel and callers can
    // pass pixel values unchanged.
    out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
         << "\" viewBox=\"0 0 " << width << " " << height
         << "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\">\n"
         << "<title>" << escaped(title) << "</title>\n";
}

void SvgCanvas::fillPage(const char* colour) {
    // Covers whatever was drawn before, so it has to come ahead of the other elements.
    out_ << "<rect width=\"100%\" height=\"100%\" fill=\"" << colour << "\"/>\n";
}

void SvgCanvas::box(double left, double top, double width, double height, const char* fill, const char* stroke) {
    // These numbers use the stream's default format of six significant digits: 1200 stays 1200,
    // but 1234.567 would come out as 1234.57.
    out_ << "<rect x=\"" << left << "\" y=\"" << top << "\" width=\"" << width << "\" height=\"" << height
         << "\" fill=\"" << fill << "\" stroke=\"" << stroke << "\"/>\n";
}

void SvgCanvas::square(Pixel centre, double side, const char* fill) {
    // SVG places a rectangle by its top left corner, hence the half side taken off: a side of 12
    // around (100, 50) starts at (94, 44).
    out_ << "<rect x=\"" << place(centre.x - side / 2) << "\" y=\"" << place(centre.y - side / 2) << "\" width=\""
         << side << "\" height=\"" << side << "\" fill=\"" << fill << "\"/>\n";
}

void SvgCanvas::line(Pixel a, Pixel b, const Stroke& stroke) {
    out_ << "<line x1=\"" << place(a.x) << "\" y1=\"" << place(a.y) << "\" x2=\"" << place(b.x) << "\" y2=\""
         << place(b.y) << "\" stroke=\"" << stroke.colour << "\" stroke-width=\"" << stroke.width << "\"";
    // A null dash leaves the attribute out, which gives a solid line.
    if (stroke.dash != nullptr) out_ << " stroke-dasharray=\"" << stroke.dash << "\"";
    // Round caps reach half the stroke width past both ends, so legs that share an end join
    // without a notch.
    out_ << " stroke-linecap=\"round\"/>\n";
}

// SVG closes the shape itself, so the first point need not be repeated at the end.
void SvgCanvas::polygon(const std::vector<Pixel>& points, const char* fill, const char* stroke) {
    out_ << "<polygon points=\"";
    for (std::size_t i = 0; i < points.size(); ++i) {
        out_ << (i == 0 ? "" : " ") << place(points[i].x) << "," << place(points[i].y);
    }
    out_ << "\" fill=\"" << fill << "\" stroke=\"" << stroke << "\" stroke-width=\"1\"/>\n";
}

void SvgCanvas::polyline(const std::vector<Pixel>& points, const Stroke& stroke) {
    out_ << "<polyline points=\"";
    for (std::size_t i = 0; i < points.size(); ++i) {
        out_ << (i == 0 ? "" : " ") << place(points[i].x) << "," << place(points[i].y);
    }
    // Without `fill="none"` SVG would fill the area between the line and its ends in black.
    out_ << "\" fill=\"none\" stroke=\"" << stroke.colour << "\" stroke-width=\"" << stroke.width << "\"";
    if (stroke.dash != nullptr) out_ << " stroke-dasharray=\"" << stroke.dash << "\"";
    out_ << "/>\n";
}

void SvgCanvas::arrowHead(Pixel at, Pixel direction, const char* colour, double length, double breadth) {
    const double ux = direction.x;
    const double uy = direction.y;
    const double half = length * breadth;
    // The tip and the middle of the base lie half a length either side of `at`: with a length of
    // 10 along (1, 0) they are 5 to the right and 5 to the left. The base corners are offset along
    // (-uy, ux), the direction turned by a right angle.
    const Pixel tip{at.x + ux * length * 0.5, at.y + uy * length * 0.5};
    const Pixel back{at.x - ux * length * 0.5, at.y - uy * length * 0.5};
    out_ << "<polygon points=\"" << place(tip.x) << "," << place(tip.y) << " " << place(back.x - uy * half) << ","
         << place(back.y + ux * half) << " " << place(back.x + uy * half) << "," << place(back.y - ux * half)
         << "\" fill=\"" << colour << "\"/>\n";
}

void SvgCanvas::circle(Pixel at, double radius, const char* fill, const char* stroke, double width, const char* dash) {
    out_ << "<circle cx=\"" << place(at.x) << "\" cy=\"" << place(at.y) << "\" r=\"" << place(radius) << "\" fill=\""
         << fill << "\" stroke=\"" << stroke << "\" stroke-width=\"" << width << "\"";
    if (dash != nullptr) out_ << " stroke-dasharray=\"" << dash << "\"";
    out_ << "/>\n";
}

// `paint-order` puts the white outline under the fill; in the default order the 3 pixel stroke
// would eat into the letters.
void SvgCanvas::text(Pixel at, const std::string& content, const char* anchor, int size, const char* colour,
                     const char* weight) {
    // The white halo keeps labels readable over lines and the grid.
    out_ << "<text x=\"" << place(at.x) << "\" y=\"" << place(at.y) << "\" text-anchor=\"" << anchor
         << "\" font-size=\"" << size << "\" font-weight=\"" << weight << "\" fill=\"" << colour
         << "\" stroke=\"#ffffff\" stroke-width=\"3\" paint-order=\"stroke\">" << escaped(content) << "</text>\n";
}

// Ids have to be unique within an SVG document, so a name should be opened once per page.
void SvgCanvas::openGroup(const char* id) {
    out_ << "<g id=\"" << id << "\">\n";
}

void SvgCanvas::closeGroup() {
    out_ << "</g>\n";
}

// Appends the closing tag on each call, so it is to be called once, after the last element and
// with the groups closed.
std::string SvgCanvas::finish() {
    out_ << "</svg>\n";
    return out_.str();
}

}  // namespace firepoint::tools::svg
