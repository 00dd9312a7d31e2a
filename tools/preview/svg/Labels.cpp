#include "preview/svg/Labels.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "flight/FlightTime.h"
#include "preview/svg/PageLayout.h"
#include "preview/svg/PreviewStyle.h"
#include "preview/svg/SvgNumbers.h"
#include "vek/qor/msn/FirepointDriver.h"

namespace firepoint::tools::svg {
namespace {

using vek::qor::msn::kLoopStart;

struct Label {
    Pixel at;
    std::string text;
};

// One label per place, the texts of points closer than this many pixels joined.
constexpr double kSamePlacePixels = 2.0;

// "m:ss" from the take-off.
std::string clockText(double seconds) {
    const long long whole = std::llround(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

// A point's index and name, its hold and when the vehicle reaches it.
std::string pointText(const RoutePoint& point) {
    std::string text = std::to_string(point.index) + " " + point.name;
    if (point.orbitTime && *point.orbitTime > 0) text += " hold " + std::to_string(*point.orbitTime) + " s";
    if (point.arrivalSeconds) text += " @" + clockText(*point.arrivalSeconds);
    return text;
}

std::vector<Label> labelsByPlace(const PlannedRoute& route, const std::vector<Pixel>& points) {
    std::vector<Label> labels;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::string text = pointText(route.points[i]);
        bool merged = false;
        for (Label& label : labels) {
            if (std::hypot(label.at.x - points[i].x, label.at.y - points[i].y) < kSamePlacePixels) {
                label.text += ", " + text;
                merged = true;
                break;
            }
        }
        if (!merged) labels.push_back(Label{points[i], text});
    }
    return labels;
}

// The unit vector across the approach, from the pre-point to the loop's entry, pointing down
// the page; straight down without an approach.
Pixel acrossApproach(const std::vector<Pixel>& points) {
    double ax = 0.0, ay = 1.0;
    if (points.size() > kLoopStart) {
        const Pixel from = points[0];
        const Pixel to = points[kLoopStart];
        const double along = std::hypot(to.x - from.x, to.y - from.y);
        if (along > 1.0) {
            ax = -(to.y - from.y) / along;
            ay = (to.x - from.x) / along;
            if (ay < 0) {
                ax = -ax;
                ay = -ay;
            }
        }
    }
    return Pixel{ax, ay};
}

// Text leaning right, left or neither along `x` of a unit vector.
const char* anchorAlong(double x) {
    return x > 0.35 ? "start" : (x < -0.35 ? "end" : "middle");
}

}  // namespace

void labelPoints(SvgCanvas& canvas, const PlannedRoute& route, const std::vector<Pixel>& points, Pixel fire) {
    for (const Label& label : labelsByPlace(route, points)) {
        double dx = label.at.x - fire.x;
        double dy = label.at.y - fire.y;
        const double length = std::hypot(dx, dy);
        if (length < kSamePlacePixels) {
            const Pixel across = acrossApproach(points);
            canvas.text(Pixel{label.at.x + across.x * 20, label.at.y + across.y * 22 + 4.5}, label.text + " (fire)",
                        anchorAlong(across.x), 13, kFireColour, "bold");
            continue;
        }
        dx /= length;
        dy /= length;
        canvas.text(Pixel{label.at.x + dx * 12, label.at.y + dy * 14 + 4.5}, label.text, anchorAlong(dx));
    }
}

void labelTerminal(SvgCanvas& canvas, const Terminal& terminal) {
    const std::string text = terminal.label + " " + distanceText(terminal.distance);
    const Pixel at = terminal.at;
    const double ux = terminal.outward.x;
    const double uy = terminal.outward.y;
    if (terminal.inside) {
        canvas.text(Pixel{at.x + (ux > 0 ? 12.0 : -12.0), at.y + 4.5}, text, ux > 0 ? "start" : "end", 13,
                    kTerminalTextColour, "bold");
        return;
    }
    // At the edge the text stays inside the plot, beside the arrow's shaft rather than on the
    // transit lines that leave it.
    double px = -uy;
    double py = ux;
    if ((py > 0) != (at.y < kPlotTop + kEdgeInset + 20)) {
        px = -px;
        py = -py;
    }
    // Leaning back into the plot, away from the edge the arrow points at.
    const char* anchor = ux > 0.35 ? "end" : (ux < -0.35 ? "start" : "middle");
    canvas.text(Pixel{at.x - ux * 30 + px * 16, at.y - uy * 30 + py * 16 + 4.5}, text, anchor, 13, kTerminalTextColour,
                "bold");
}

void drawTitle(SvgCanvas& canvas, const PlannedRoute& route) {
    std::string summary = route.mission + ": entry " + (route.entry.empty() ? "none" : route.entry) + ", " +
                          route.direction + ", flight " + distanceText(route.lengths.value().flightMetres);
    if (route.flightSeconds) summary += ", " + durationText(*route.flightSeconds);
    canvas.text(Pixel{kPlotLeft, 30}, summary, "start", 18, kInkColour, "bold");
    const double loopHeight =
        route.points.size() > kLoopStart ? route.points[kLoopStart].place.height : route.fire.height;
    canvas.text(Pixel{kPlotLeft, 54},
                "fire " + fixedDecimals(route.fire.latitude, 5) + ", " + fixedDecimals(route.fire.longitude, 5) +
                    " at " + fixedDecimals(route.fire.height, 0) + " m; loop at " + fixedDecimals(loopHeight, 0) +
                    " m; north up, metres around the fire" +
                    (route.flightSeconds ? "; holding " + clockText(route.holdSeconds) + ", @ m:ss after take-off"
                                         : std::string()),
                "start", 13, "#4b5563");
}

void drawRefusal(SvgCanvas& canvas, const std::string& reason) {
    // What follows the first "; " names points and legs, which the picture shows; a line of the
    // plot's width holds about this many characters.
    constexpr std::size_t kBannerCharacters = 118;
    std::string text = "NOT FLOWN: " + reason.substr(0, reason.find("; "));
    if (text.size() > kBannerCharacters) {
        std::size_t cut = kBannerCharacters - 3;
        // Not inside a character of several bytes.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text = text.substr(0, cut) + "...";
    }
    canvas.box(kPlotLeft + 1, kPlotTop + 1, kPlotWidth - 2, 26, "#ffe4e6", kWarningColour);
    canvas.text(Pixel{kPlotLeft + 10, kPlotTop + 19}, text, "start", 13, kWarningColour, "bold");
}

}  // namespace firepoint::tools::svg
