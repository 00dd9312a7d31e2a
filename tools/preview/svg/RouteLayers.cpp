/*
 * Turns a planned route, already projected to page pixels, into SVG elements on a shared canvas.
 * SVG paints in document order, so the order in which the caller runs these functions decides what
 * covers what. `points` runs parallel to `route.points`: the same index means the same point in
 * both. `kLoopStart` divides the line, with the approach ending at that index and the loop
 * starting there. Functions that open a named group close it before they return, so the layers
 * stay siblings.
 */
#include "preview/svg/RouteLayers.h"

#include <cmath>
#include <vector>

#include "preview/svg/Labels.h"
#include "preview/svg/PageLayout.h"
#include "preview/svg/PreviewStyle.h"
#include "vek/qor/msn/FirepointDriver.h"

namespace firepoint::tools::svg {
namespace {

using vek::qor::msn::kLoopStart;

// A leg with an arrow head at its middle, pointing from `a` to `b`.
void drawLeg(SvgCanvas& canvas, Pixel a, Pixel b, const Stroke& stroke) {
    // The line comes before the length test, so a leg too short for an arrow head is still drawn.
    canvas.line(a, b, stroke);
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    // On a shorter leg the head would crowd the markers at its ends.
    if (length < 24.0) return;
    // Coincident ends have returned by now, so the division is never by zero. From (0, 0) to (30,
    // 40) the length is 50, and the head sits at (15, 20) pointing along (0.6, 0.8).
    canvas.arrowHead(Pixel{(a.x + b.x) / 2, (a.y + b.y) / 2}, Pixel{dx / length, dy / length}, stroke.colour, 11.0);
}

// A circle wider than the plot is drawn as the arcs of it inside the plot, as a run of short
// chords: not every renderer of SVG clips.
void drawCircleInPlot(SvgCanvas& canvas, Pixel centre, double radius, const Stroke& stroke) {
    // Each chord spans 3 degrees and strays from the true circle by about 0.00034 of the radius, a
    // third of a pixel at a radius of 1000.
    constexpr int kChords = 120;
    constexpr double kPi = 3.14159265358979323846;
    const auto inside = [](Pixel p) {
        return p.x >= kPlotLeft && p.x <= kPlotRight && p.y >= kPlotTop && p.y <= kPlotBottom;
    };
    // Starts with one empty run so that `back()` is valid from the first sample.
    std::vector<std::vector<Pixel>> arcs(1);
    for (int k = 0; k <= kChords; ++k) {
        const double angle = 2.0 * kPi * k / kChords;
        const Pixel p{centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
        // A sample outside ends the current run, and further ones outside add nothing because the
        // run is then empty. Chords are dropped whole, not cut at the edge, so an arc may stop up
        // to one chord short of it.
        if (inside(p)) {
            arcs.back().push_back(p);
        } else if (!arcs.back().empty()) {
            arcs.emplace_back();
        }
    }
    // The run that ends where the circle started continues it.
    if (arcs.size() > 1 && !arcs.front().empty() && !arcs.back().empty()) {
        // Sample 120 falls on sample 0, so `begin() + 1` leaves out the repeated point. With
        // samples 0 to 10 and 100 to 120 inside, the two runs become one of 31 points, with no gap
        // where the angle wraps.
        arcs.back().insert(arcs.back().end(), arcs.front().begin() + 1, arcs.front().end());
        arcs.front().clear();
    }
    for (const std::vector<Pixel>& arc : arcs) {
        // Skips the run emptied by the join, a trailing empty one, and a lone sample, which has no
        // chord to draw.
        if (arc.size() >= 2) canvas.polyline(arc, stroke);
    }
}

}  // namespace

// A single terminal is both front and back of the list, so both legs then meet at it.
void drawTransit(SvgCanvas& canvas, const std::vector<Pixel>& points, const std::vector<Terminal>& terminals) {
    canvas.openGroup("transit");
    if (!points.empty() && !terminals.empty()) {
        drawLeg(canvas, terminals.front().at, points.front(), kTransitStroke);
        drawLeg(canvas, points.back(), terminals.back().at, kTransitStroke);
    }
    canvas.closeGroup();
}

void drawApproach(SvgCanvas& canvas, const std::vector<Pixel>& points) {
    canvas.openGroup("approach");
    // Written as `i + 1 < size` because `size() - 1` would wrap round on an empty list. The last
    // leg drawn here ends at `points[kLoopStart]`, where `drawLoop` takes over.
    for (std::size_t i = 0; i + 1 < points.size() && i < kLoopStart; ++i) {
        drawLeg(canvas, points[i], points[i + 1], kApproachStroke);
    }
    canvas.closeGroup();
}

void drawLoop(SvgCanvas& canvas, const std::vector<Pixel>& points) {
    canvas.openGroup("loop");
    for (std::size_t i = kLoopStart; i + 1 < points.size(); ++i) drawLeg(canvas, points[i], points[i + 1], kLoopStroke);
    canvas.closeGroup();
}

bool drawLowClearance(SvgCanvas& canvas, const PlannedRoute& route, const std::vector<Pixel>& points,
                      const std::vector<Terminal>& terminals, double minimum) {
    // Legs know their ends by name only, so this maps a name to its pixel. The first match wins,
    // and null means the name is not a route point, as for a terminal.
    const auto pointNamed = [&](const std::string& name) -> const Pixel* {
        for (std::size_t i = 0; i < route.points.size() && i < points.size(); ++i)
            if (route.points[i].name == name) return &points[i];
        return nullptr;
    };
    bool any = false;
    canvas.openGroup("low-clearance");
    for (const MeasuredLeg& leg : route.legs) {
        // The limit itself passes: with a minimum of 30, a leg at 30.0 is left alone and one at
        // 29.9 is marked. Legs without a measured clearance are passed over, and vertical ones
        // have no length on the page.
        if (!leg.leastClearance || *leg.leastClearance >= minimum || isVertical(leg.kind)) continue;
        const Pixel* from = pointNamed(leg.from);
        const Pixel* to = pointNamed(leg.to);
        // The transit and the arrival run between a terminal and the route's first or last point.
        if (from == nullptr && !terminals.empty() && leg.kind == FlightLegKind::Transit) from = &terminals.front().at;
        if (to == nullptr && !terminals.empty() && leg.kind == FlightLegKind::Arrival) to = &terminals.back().at;
        if (from == nullptr || to == nullptr) continue;
        canvas.line(*from, *to, kLowClearanceStroke);
        any = true;
    }
    // Points are tested on their own clearance, apart from the legs, so a low point is ringed even
    // where no leg is marked. The ring has no fill, which leaves what lies under it visible.
    for (std::size_t i = 0; i < route.points.size() && i < points.size(); ++i) {
        const std::optional<double>& clearance = route.points[i].clearance;
        if (!clearance || *clearance >= minimum) continue;
        canvas.circle(points[i], 10.0, "none", kWarningColour, 3.0);
        any = true;
    }
    canvas.closeGroup();
    return any;
}

void drawFire(SvgCanvas& canvas, Pixel fire) {
    canvas.circle(fire, 11, "#fecaca", kFireColour, 2.5);
    canvas.circle(fire, 4, kFireColour, kFireColour);
}

void drawLoiterCircles(SvgCanvas& canvas, const PlannedRoute& route, const std::vector<Pixel>& points, double scale) {
    canvas.openGroup("loiters");
    for (std::size_t i = 0; i < points.size() && i < route.points.size(); ++i) {
        const RoutePoint& point = route.points[i];
        // A point without an orbit time, or with one of zero, is not held at and gets no circle.
        if (!point.orbitTime || *point.orbitTime <= 0) continue;
        const double radius = flownLoiterRadius(route, point);
        // The radius goes from metres to pixels here: 80 m at 0.5 pixels per metre is 40 pixels. A
        // radius of zero or less means there is no circle to draw.
        if (radius > 0) drawCircleInPlot(canvas, points[i], radius * scale, kLoiterStroke);
    }
    canvas.closeGroup();
}

void drawPointMarkers(SvgCanvas& canvas, const PlannedRoute& route, const std::vector<Pixel>& points) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Indexed without a bound of its own, so `route` must have at least as many points as
        // `points`.
        const PointMarker& marker = route.points[i].kind == "Actpoint" ? kActpointMarker : kWaypointMarker;
        canvas.circle(points[i], marker.radius, marker.fill, kInkColour);
    }
}

void drawTerminalMark(SvgCanvas& canvas, const Terminal& terminal) {
    if (terminal.inside) {
        canvas.square(terminal.at, 12, kTransitColour);
        return;
    }
    const Pixel at = terminal.at;
    const double ux = terminal.outward.x;
    const double uy = terminal.outward.y;
    // The shaft covers the last 26 pixels before `at`. The head, 16 long and centred 4 beyond it,
    // reaches from 4 pixels before `at` to 12 past it, so the two overlap without a gap.
    canvas.line(Pixel{at.x - ux * 26, at.y - uy * 26}, at, Stroke{kTransitColour, 3, nullptr});
    canvas.arrowHead(Pixel{at.x + ux * 4, at.y + uy * 4}, terminal.outward, kTransitColour, 16.0, 0.4);
}

}  // namespace firepoint::tools::svg
