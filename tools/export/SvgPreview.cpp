/*
 * Draws a planned route as one standalone SVG page and returns it as text. Places go from degrees
 * to metres around the fire in `LocalFrame`, then to page pixels with a single scale chosen from
 * the route's points, while origin and destination are fitted in afterwards. `SvgWriter` appends
 * each element to one stream, and SVG paints in document order, so the order of the calls decides
 * what covers what: grid, legs, marks, then labels. The header, scale bar and legend lie outside
 * the plot.
 */
#include "SvgPreview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "vek/qor/msn/FirepointDriver.h"

namespace firepoint::tools {
namespace {

using vek::qor::msn::kLoopStart;

constexpr double kPi = 3.141592653589793;
constexpr double kDegree = kPi / 180.0;

// WGS 84, for the local radii of curvature below.
constexpr double kEquatorialRadius = 6378137.0;
constexpr double kFlattening = 1.0 / 298.257223563;

// Page layout (pixels).
constexpr double kWidth = 960.0;
constexpr double kHeight = 780.0;
// The plot is 900 by 630 pixels; the 70 above it hold the title and the north arrow, the 80 below
// it the scale bar and the legend.
constexpr double kPlotLeft = 30.0;
constexpr double kPlotTop = 70.0;
constexpr double kPlotRight = kWidth - 30.0;
constexpr double kPlotBottom = kHeight - 80.0;
// Places this close to the plot's edge are drawn as an arrow at the edge instead.
constexpr double kEdgeInset = 34.0;

// The legend draws with the same constants as the route, so a colour changed here changes in both.
constexpr char kLoopColour[] = "#c2410c";
constexpr char kApproachColour[] = "#1d4ed8";
constexpr char kTransitColour[] = "#6b7280";
constexpr char kFireColour[] = "#dc2626";
constexpr char kActpointColour[] = "#0f766e";

// Also used for metres from the fire, with x to the east and y to the north; `toPixel` turns such
// a pair into page coordinates, where y grows downwards.
struct Pixel {
    double x;
    double y;
};

// East and north (metres) of a place from the fire, in a local equirectangular frame with the
// ellipsoid's radii of curvature at the fire's latitude. Over the few hundred metres of a loop
// it agrees with the geodesics to well under a pixel; for the far origin and destination only
// the direction of their arrow comes from it, their distance is the geodesic one.
class LocalFrame {
public:
    // The north radius is the meridian's, the east one that of the parallel, which shrinks with
    // the cosine of the latitude. At 60 degrees a degree north is about 111.4 km and a degree east
    // about 55.8 km.
    explicit LocalFrame(const GeoPlace& fire) : fire_(fire) {
        const double e2 = kFlattening * (2.0 - kFlattening);
        const double sinLatitude = std::sin(fire.latitude * kDegree);
        const double w = std::sqrt(1.0 - e2 * sinLatitude * sinLatitude);
        metresPerRadianNorth_ = kEquatorialRadius * (1.0 - e2) / (w * w * w);
        metresPerRadianEast_ = kEquatorialRadius / w * std::cos(fire.latitude * kDegree);
    }

    // With the fire at longitude 179.9 and the place at -179.9 the difference of -359.8 becomes
    // 0.2, a short step east instead of a trip round the globe.
    Pixel metres(const GeoPlace& place) const {
        // The short way round, also across the antimeridian.
        const double east = std::remainder(place.longitude - fire_.longitude, 360.0);
        return Pixel{east * kDegree * metresPerRadianEast_,
                     (place.latitude - fire_.latitude) * kDegree * metresPerRadianNorth_};
    }

private:
    GeoPlace fire_;
    double metresPerRadianNorth_;
    double metresPerRadianEast_;
};

// Works byte by byte. Bytes from 0x80 up pass unchanged, so UTF-8 text survives; the cast to
// unsigned keeps them from counting as negative and thus below 0x20. Tabs and line breaks become
// question marks too.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                // XML 1.0 allows no control characters but tab and line breaks.
                out += (static_cast<unsigned char>(c) < 0x20u) ? '?' : c;
        }
    }
    return out;
}

// A result longer than 63 characters is cut off by `snprintf` rather than written past the buffer.
std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// The unit and precision follow the size: 850 gives "850 m", 12340 gives "12.34 km" and 250000
// gives "250 km".
std::string distanceText(double metres) {
    if (metres < 1000.0) return fixed(metres, 0) + " m";
    if (metres < 100000.0) return fixed(metres / 1000.0, 2) + " km";
    return fixed(metres / 1000.0, 0) + " km";
}

// 1, 2 or 5 times a power of ten, at most `most`.
double roundLength(double most) {
    // `most` must be above zero for the logarithm. For 194 the power is 100; 500 and 200 are too
    // long, so the result is 100.
    const double power = std::pow(10.0, std::floor(std::log10(most)));
    for (const double step : {5.0, 2.0, 1.0}) {
        if (step * power <= most) return step * power;
    }
    // Reached when rounding in the logarithm or the power leaves `power` a hair above `most`.
    return power;
}

// Elements are painted in the order of the calls. Colours, dashes and anchors go out unescaped and
// must therefore be plain literals; only the content given to `text` is escaped.
class SvgWriter {
public:
    void line(Pixel a, Pixel b, const char* colour, double width, const char* dash = nullptr) {
        out_ << "<line x1=\"" << fixed(a.x, 1) << "\" y1=\"" << fixed(a.y, 1) << "\" x2=\"" << fixed(b.x, 1)
             << "\" y2=\"" << fixed(b.y, 1) << "\" stroke=\"" << colour << "\" stroke-width=\"" << width << "\"";
        if (dash != nullptr) out_ << " stroke-dasharray=\"" << dash << "\"";
        out_ << " stroke-linecap=\"round\"/>\n";
    }

    // A filled triangle with its tip `length` ahead of `at` along (ux, uy).
    void arrowHead(Pixel at, double ux, double uy, const char* colour, double length = 9.0,
                   double breadth = 0.55) {
        // (ux, uy) must have length 1. The triangle is centred on `at`, with the tip half a length
        // ahead and the base half a length behind; length 9 and breadth 0.55 put the base corners
        // 4.95 pixels to either side.
        const double half = length * breadth;
        const Pixel tip{at.x + ux * length * 0.5, at.y + uy * length * 0.5};
        const Pixel back{at.x - ux * length * 0.5, at.y - uy * length * 0.5};
        out_ << "<polygon points=\"" << fixed(tip.x, 1) << "," << fixed(tip.y, 1) << " "
             << fixed(back.x - uy * half, 1) << "," << fixed(back.y + ux * half, 1) << " "
             << fixed(back.x + uy * half, 1) << "," << fixed(back.y - ux * half, 1) << "\" fill=\"" << colour
             << "\"/>\n";
    }

    // A segment with an arrow head at its middle, pointing from `a` to `b`.
    void flight(Pixel a, Pixel b, const char* colour, double width, const char* dash = nullptr) {
        line(a, b, colour, width, dash);
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double length = std::hypot(dx, dy);
        // A short segment has no room for a head, and one of length zero, between two points at
        // the same place, would divide by zero below.
        if (length < 24.0) return;
        arrowHead(Pixel{(a.x + b.x) / 2, (a.y + b.y) / 2}, dx / length, dy / length, colour, 11.0);
    }

    void circle(Pixel at, double radius, const char* fill, const char* stroke, double width = 1.5) {
        out_ << "<circle cx=\"" << fixed(at.x, 1) << "\" cy=\"" << fixed(at.y, 1) << "\" r=\"" << radius
             << "\" fill=\"" << fill << "\" stroke=\"" << stroke << "\" stroke-width=\"" << width << "\"/>\n";
    }

    // `at.y` is the baseline, not the middle of the letters, which is why callers add 4.5 or so to
    // centre a label on its mark.
    void text(Pixel at, const std::string& content, const char* anchor = "start", int size = 13,
              const char* colour = "#111827", const char* weight = "normal") {
        // The white halo keeps labels readable over lines and the grid.
        out_ << "<text x=\"" << fixed(at.x, 1) << "\" y=\"" << fixed(at.y, 1) << "\" text-anchor=\"" << anchor
             << "\" font-size=\"" << size << "\" font-weight=\"" << weight << "\" fill=\"" << colour
             << "\" stroke=\"#ffffff\" stroke-width=\"3\" paint-order=\"stroke\">" << escaped(content)
             << "</text>\n";
    }

    // For markup without a method of its own, such as groups. What goes in here is not escaped,
    // and an opened group has to be closed the same way.
    std::ostringstream& raw() { return out_; }
    std::string str() const { return out_.str(); }

private:
    std::ostringstream out_;
};

bool finite(const GeoPlace& place) {
    return std::isfinite(place.longitude) && std::isfinite(place.latitude);
}

struct Label {
    Pixel at;
    std::string text;
};

}  // namespace

// Throws `std::runtime_error` when a point or the fire has no finite position. An origin or
// destination without one is merely left out.
std::string renderRouteSvg(const PlannedRoute& route) {
    for (const RoutePoint& point : route.points) {
        if (!finite(point.place)) throw std::runtime_error("point \"" + point.name + "\" has no finite position");
    }
    if (!finite(route.fire)) throw std::runtime_error("the fire has no finite position");

    const LocalFrame frame(route.fire);
    std::vector<Pixel> metres;
    double west = 0.0, east = 0.0, south = 0.0, north = 0.0;  // the fire is always in the frame
    // Only the route's points widen the frame. A distant origin or destination would otherwise
    // shrink the loop to a dot.
    for (const RoutePoint& point : route.points) {
        const Pixel m = frame.metres(point.place);
        metres.push_back(m);
        west = std::min(west, m.x);
        east = std::max(east, m.x);
        south = std::min(south, m.y);
        north = std::max(north, m.y);
    }
    const double span = std::max(east - west, north - south);
    // A route 500 m across gets 90 m on each side. The minimum of 30 m keeps the frame at least 60
    // m wide, so a route with no extent does not divide by zero in the scale.
    const double pad = std::max(span * 0.18, 30.0);
    west -= pad;
    east += pad;
    south -= pad;
    north += pad;
    const double plotWidth = kPlotRight - kPlotLeft;
    const double plotHeight = kPlotBottom - kPlotTop;
    // The smaller ratio serves both axes, so everything fits and angles stay true. A frame of 680
    // by 680 m gives 630 / 680, about 0.93 pixels per metre, with room to spare left and right.
    const double scale = std::min(plotWidth / (east - west), plotHeight / (north - south));  // px per metre
    const double middleEast = (west + east) / 2;
    const double middleNorth = (south + north) / 2;
    const Pixel centre{(kPlotLeft + kPlotRight) / 2, (kPlotTop + kPlotBottom) / 2};
    auto toPixel = [&](Pixel m) {
        // North is up but SVG's y grows downwards, hence the minus.
        return Pixel{centre.x + (m.x - middleEast) * scale, centre.y - (m.y - middleNorth) * scale};
    };
    const Pixel firePixel = toPixel(Pixel{0.0, 0.0});

    SvgWriter svg;
    svg.raw() << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight
              << "\" viewBox=\"0 0 " << kWidth << " " << kHeight
              << "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\">\n"
              << "<title>" << escaped(route.mission) << ": fire-point route</title>\n"
              << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
              << "<rect x=\"" << kPlotLeft << "\" y=\"" << kPlotTop << "\" width=\"" << plotWidth << "\" height=\""
              << plotHeight << "\" fill=\"#fbfaf7\" stroke=\"#9ca3af\"/>\n";

    // Grid lines every scale-bar step, counted from the fire.
    const double step = roundLength(plotWidth / 5.0 / scale);
    svg.raw() << "<g id=\"grid\">\n";
    // Covers the whole plot, not just the padded frame, as one axis usually has room left over.
    // Rounding up gives the first multiple inside: a left edge at -486 m with a step of 100 starts
    // at -400. A line therefore falls on the fire itself.
    for (double e = std::ceil((middleEast - plotWidth / 2 / scale) / step) * step;
         e <= middleEast + plotWidth / 2 / scale; e += step) {
        const double x = toPixel(Pixel{e, 0}).x;
        svg.line(Pixel{x, kPlotTop}, Pixel{x, kPlotBottom}, "#e5e7eb", 1);
    }
    for (double n = std::ceil((middleNorth - plotHeight / 2 / scale) / step) * step;
         n <= middleNorth + plotHeight / 2 / scale; n += step) {
        const double y = toPixel(Pixel{0, n}).y;
        svg.line(Pixel{kPlotLeft, y}, Pixel{kPlotRight, y}, "#e5e7eb", 1);
    }
    svg.raw() << "</g>\n";

    // Stays parallel to `route.points`: the same index means the same point in all the loops
    // below.
    std::vector<Pixel> pixels;
    for (const Pixel& m : metres) pixels.push_back(toPixel(m));
    const std::size_t count = pixels.size();

    // Origin and destination: a marker where they are, or an arrow at the frame's edge.
    auto edgeOrPlace = [&](const GeoPlace& place, bool& inside) {
        const Pixel at = toPixel(frame.metres(place));
        // The inset leaves room for the arrow and its label, so a place just within the plot's
        // border is treated as outside as well.
        inside = at.x >= kPlotLeft + kEdgeInset && at.x <= kPlotRight - kEdgeInset &&
                 at.y >= kPlotTop + kEdgeInset && at.y <= kPlotBottom - kEdgeInset;
        if (inside) return at;
        const double dx = at.x - firePixel.x;
        const double dy = at.y - firePixel.y;
        // `t` is how far along the line from the fire to the place the first inset border lies.
        // From a fire at (480, 385) to a place at (2480, 385), the right border at 896 gives 416 /
        // 2000 = 0.208. The frame's padding keeps the fire at least 83 pixels from the plot's
        // edge, beyond the inset of 34, so `t` is positive. An axis without movement is skipped,
        // as it would divide by zero.
        double t = 1e300;
        if (dx > 0) t = std::min(t, (kPlotRight - kEdgeInset - firePixel.x) / dx);
        if (dx < 0) t = std::min(t, (kPlotLeft + kEdgeInset - firePixel.x) / dx);
        if (dy > 0) t = std::min(t, (kPlotBottom - kEdgeInset - firePixel.y) / dy);
        if (dy < 0) t = std::min(t, (kPlotTop + kEdgeInset - firePixel.y) / dy);
        return Pixel{firePixel.x + dx * t, firePixel.y + dy * t};
    };
    // `inside` decides between a square at the true place and an arrow at the edge. `distance` is
    // taken from the route, not measured in the drawing, where an arrow's position says nothing
    // about it.
    struct Terminal {
        std::string label;
        Pixel at;
        bool inside;
        double distance;
    };
    std::vector<Terminal> terminals;
    // One terminal then stands for both ends, and the two transit legs below start and finish at
    // the same mark, since `front` and `back` are the same entry.
    const bool sameEnds = route.origin.longitude == route.destination.longitude &&
                          route.origin.latitude == route.destination.latitude;
    if (finite(route.origin)) {
        Terminal origin{sameEnds ? "origin = destination" : "origin", {}, false, route.originDistanceMetres};
        origin.at = edgeOrPlace(route.origin, origin.inside);
        terminals.push_back(origin);
    }
    if (finite(route.destination) && !sameEnds) {
        Terminal destination{"destination", {}, false, route.destinationDistanceMetres};
        destination.at = edgeOrPlace(route.destination, destination.inside);
        terminals.push_back(destination);
    }

    // Transit legs: from the origin to the pre-point, from the closing point to the destination.
    svg.raw() << "<g id=\"transit\">\n";
    if (count > 0 && !terminals.empty()) {
        svg.flight(terminals.front().at, pixels.front(), kTransitColour, 1.5, "2 5");
        svg.flight(pixels.back(), terminals.back().at, kTransitColour, 1.5, "2 5");
    }
    svg.raw() << "</g>\n";

    // The approach: pre-point, over the fire, to the loop's entry.
    svg.raw() << "<g id=\"approach\">\n";
    // The leg that ends at `kLoopStart` still belongs to the approach, the one that starts there
    // to the loop, so each leg is drawn once. Written as `i + 1 < count` because `count - 1` would
    // wrap round for an empty route.
    for (std::size_t i = 0; i + 1 < count && i < kLoopStart; ++i) {
        svg.flight(pixels[i], pixels[i + 1], kApproachColour, 2.5, "8 5");
    }
    svg.raw() << "</g>\n<g id=\"loop\">\n";
    for (std::size_t i = kLoopStart; i + 1 < count; ++i) svg.flight(pixels[i], pixels[i + 1], kLoopColour, 3);
    svg.raw() << "</g>\n";

    // The fire under the point above it.
    svg.circle(firePixel, 11, "#fecaca", kFireColour, 2.5);
    svg.circle(firePixel, 4, kFireColour, kFireColour);

    for (std::size_t i = 0; i < count; ++i) {
        // Any other kind is drawn as a white waypoint.
        const bool actpoint = route.points[i].kind == "Actpoint";
        svg.circle(pixels[i], actpoint ? 5.5 : 5, actpoint ? kActpointColour : "#ffffff", "#111827");
    }

    // Labels radially out from the fire; points at one place share one label.
    std::vector<Label> labels;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string text = std::to_string(route.points[i].index) + " " + route.points[i].name;
        bool merged = false;
        for (Label& label : labels) {
            // Closer than 2 pixels the labels would cover each other. The comparison is with the
            // first point of a label, and names join in route order, such as "1 P, 5 Q".
            if (std::hypot(label.at.x - pixels[i].x, label.at.y - pixels[i].y) < 2.0) {
                label.text += ", " + text;
                merged = true;
                break;
            }
        }
        if (!merged) labels.push_back(Label{pixels[i], text});
    }
    svg.raw() << "<g id=\"labels\">\n";
    for (const Label& label : labels) {
        double dx = label.at.x - firePixel.x;
        double dy = label.at.y - firePixel.y;
        const double length = std::hypot(dx, dy);
        // So close to the fire there is no usable direction outwards, and dividing by the length
        // could fail.
        if (length < 2.0) {
            // Beside the fire, across the approach line rather than on it.
            double ax = 0.0, ay = 1.0;
            // Without the loop's entry, or with one right at the first point, the default
            // direction stays: straight below the fire.
            if (count > kLoopStart) {
                const double along = std::hypot(pixels[kLoopStart].x - pixels[0].x, pixels[kLoopStart].y - pixels[0].y);
                if (along > 1.0) {
                    // The approach's direction turned by a quarter, then flipped if needed so that
                    // it never points up the page. An approach running right puts the label below
                    // the fire, one running straight up puts it to the right.
                    ax = -(pixels[kLoopStart].y - pixels[0].y) / along;
                    ay = (pixels[kLoopStart].x - pixels[0].x) / along;
                    if (ay < 0) {
                        ax = -ax;
                        ay = -ay;
                    }
                }
            }
            // 0.35 is the sine of about 20 degrees: directions closer than that to the vertical
            // get centred text, the others text that grows away from the fire.
            const char* fireAnchor = ax > 0.35 ? "start" : (ax < -0.35 ? "end" : "middle");
            svg.text(Pixel{label.at.x + ax * 20, label.at.y + ay * 22 + 4.5}, label.text + " (fire)", fireAnchor, 13,
                     kFireColour, "bold");
            continue;
        }
        dx /= length;
        dy /= length;
        const char* anchor = dx > 0.35 ? "start" : (dx < -0.35 ? "end" : "middle");
        // Dividing by the length first makes the distance from the mark the same for near and far
        // points.
        svg.text(Pixel{label.at.x + dx * 12, label.at.y + dy * 14 + 4.5}, label.text, anchor);
    }
    for (const Terminal& terminal : terminals) {
        const std::string text = terminal.label + " " + distanceText(terminal.distance);
        const double dx = terminal.at.x - firePixel.x;
        const double dy = terminal.at.y - firePixel.y;
        // The lower limit matters for a place exactly on the fire, where the division further down
        // would have a zero divisor.
        const double length = std::max(std::hypot(dx, dy), 1e-9);
        if (terminal.inside) {
            svg.raw() << "<rect x=\"" << fixed(terminal.at.x - 6, 1) << "\" y=\"" << fixed(terminal.at.y - 6, 1)
                      << "\" width=\"12\" height=\"12\" fill=\"" << kTransitColour << "\"/>\n";
        } else {
            const double ux = dx / length;
            const double uy = dy / length;
            svg.line(Pixel{terminal.at.x - ux * 26, terminal.at.y - uy * 26}, terminal.at, kTransitColour, 3);
            // The head's centre is 4 pixels past the end of the shaft and its tip 8 further, so it
            // reaches 12 into the inset and stays within the plot.
            svg.arrowHead(Pixel{terminal.at.x + ux * 4, terminal.at.y + uy * 4}, ux, uy, kTransitColour, 16.0, 0.4);
        }
        if (terminal.inside) {
            // The text goes on the side away from the fire, so it does not run back over the loop.
            svg.text(Pixel{terminal.at.x + (dx > 0 ? 12.0 : -12.0), terminal.at.y + 4.5}, text,
                     dx > 0 ? "start" : "end", 13, "#374151", "bold");
            continue;
        }
        // At the edge the text stays inside the frame, beside the arrow's shaft rather than on
        // the transit lines that leave it.
        const double ux = dx / length;
        const double uy = dy / length;
        double px = -uy;
        double py = ux;
        // Picks the side of the shaft: below it for an arrow near the top, where y is under 124,
        // above it otherwise. An arrow pointing right at (896, 385) gets its text at (866, 373.5).
        if ((py > 0) != (terminal.at.y < kPlotTop + kEdgeInset + 20)) {
            px = -px;
            py = -py;
        }
        // The reverse of the point labels: the text grows inwards, as the plot ends just behind
        // the arrow.
        const char* anchor = ux > 0.35 ? "end" : (ux < -0.35 ? "start" : "middle");
        svg.text(Pixel{terminal.at.x - ux * 30 + px * 16, terminal.at.y - uy * 30 + py * 16 + 4.5}, text, anchor,
                 13, "#374151", "bold");
    }
    svg.raw() << "</g>\n";

    // North arrow, in the header where no origin arrow can meet it.
    const Pixel northAt{kPlotRight - 14, kPlotTop - 40};
    // Up the page is north everywhere in the plot, since `toPixel` does not rotate; the arrow can
    // therefore be fixed.
    svg.arrowHead(Pixel{northAt.x, northAt.y - 8}, 0, -1, "#111827", 16);
    svg.line(Pixel{northAt.x, northAt.y - 4}, Pixel{northAt.x, northAt.y + 16}, "#111827", 2);
    svg.text(Pixel{northAt.x - 14, northAt.y + 12}, "N", "end", 15, "#111827", "bold");

    // Scale bar.
    const double barPixels = step * scale;
    const double barY = kPlotBottom + 30;
    svg.line(Pixel{kPlotLeft, barY}, Pixel{kPlotLeft + barPixels, barY}, "#111827", 3);
    svg.line(Pixel{kPlotLeft, barY - 6}, Pixel{kPlotLeft, barY + 6}, "#111827", 2);
    svg.line(Pixel{kPlotLeft + barPixels, barY - 6}, Pixel{kPlotLeft + barPixels, barY + 6}, "#111827", 2);
    svg.text(Pixel{kPlotLeft + barPixels + 8, barY + 5}, distanceText(step) + " (grid " + distanceText(step) + ")");

    // Legend.
    double legendX = kPlotLeft + barPixels + 170;
    // The legend follows the bar, so it starts at 380 at most. The fixed steps below add 510,
    // which puts the last mark at 890 on a page 960 wide; a longer caption needs a larger step
    // after it.
    const double legendY = barY;
    svg.line(Pixel{legendX, legendY}, Pixel{legendX + 28, legendY}, kLoopColour, 3);
    svg.text(Pixel{legendX + 34, legendY + 5}, "loop");
    legendX += 80;
    svg.line(Pixel{legendX, legendY}, Pixel{legendX + 28, legendY}, kApproachColour, 2.5, "8 5");
    svg.text(Pixel{legendX + 34, legendY + 5}, "approach");
    legendX += 110;
    svg.line(Pixel{legendX, legendY}, Pixel{legendX + 28, legendY}, kTransitColour, 1.5, "2 5");
    svg.text(Pixel{legendX + 34, legendY + 5}, "to/from origin, destination");
    legendX += 230;
    svg.circle(Pixel{legendX, legendY}, 5.5, kActpointColour, "#111827");
    svg.text(Pixel{legendX + 10, legendY + 5}, "Actpoint");
    legendX += 90;
    svg.circle(Pixel{legendX, legendY}, 5, "#ffffff", "#111827");
    svg.text(Pixel{legendX + 10, legendY + 5}, "Waypoint");

    // Title.
    std::string summary = route.mission + ": entry " + (route.entry.empty() ? "none" : route.entry) + ", " +
                          route.direction + ", flight " + distanceText(route.lengthMetres);
    // The summary is passed as it is, because `text` escapes it; escaping the mission name
    // beforehand would show the entities in the picture.
    svg.text(Pixel{kPlotLeft, 30}, summary, "start", 18, "#111827", "bold");
    // The height at the loop's entry stands for the whole loop. A route too short to have an entry
    // shows the fire's height instead.
    const double loopHeight = count > kLoopStart ? route.points[kLoopStart].place.height : route.fire.height;
    // Latitude comes first here. Five decimals of a degree are about a metre on the ground.
    svg.text(Pixel{kPlotLeft, 54},
             "fire " + fixed(route.fire.latitude, 5) + ", " + fixed(route.fire.longitude, 5) + " at " +
                 fixed(route.fire.height, 0) + " m; loop at " + fixed(loopHeight, 0) +
                 " m; north up, metres around the fire",
             "start", 13, "#4b5563");

    svg.raw() << "</svg>\n";
    return svg.str();
}

}  // namespace firepoint::tools
