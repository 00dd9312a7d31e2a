#include "preview/svg/Labels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "flight/FlightTime.h"
#include "preview/svg/PageLayout.h"
#include "preview/svg/PreviewStyle.h"
#include "preview/svg/SvgNumbers.h"
#include "route/ReportedNumbers.h"
#include "vek/qor/msn/FirepointDriver.h"

namespace firepoint::tools::svg {
namespace {

using vek::qor::msn::kLoopStart;

struct Label {
    Pixel at;
    std::vector<std::string> lines;
};

// One label per place, the texts of points closer than this many pixels joined.
constexpr double kSamePlacePixels = 2.0;
constexpr int kLabelSize = 12;
constexpr int kFireLabelSize = 13;
// Pixels between a point and its label: clear of the marker and of the fire's ring.
constexpr double kLabelGap = 8.0;
constexpr double kFireLabelGap = 14.0;

// "m:ss" from the take-off.
std::string clockText(double seconds) {
    const long long whole = std::llround(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

std::string metresText(double metres) {
    return fixedDecimals(metres, 0) + " m";
}

// A point's index, name and arrival; then what the crew flies and films there: its height above
// mean sea level, above the terrain ("agl") when measured, its camera bands and its hold.
std::vector<std::string> pointLines(const RoutePoint& point) {
    std::string first = std::to_string(point.index) + " " + point.name;
    if (point.arrivalSeconds) first += " @" + clockText(*point.arrivalSeconds);
    std::string second = metresText(point.place.height);
    // A clearance is only ever shown short: whole metres, rounded down.
    if (point.clearance) second += ", " + fixedDecimals(std::floor(reportedClearance(*point.clearance)), 0) + " agl";
    if (point.photoType && !point.photoType->empty()) second += ", " + *point.photoType;
    if (point.orbitTime && *point.orbitTime > 0) second += ", hold " + std::to_string(*point.orbitTime) + " s";
    return {first, second};
}

std::vector<Label> labelsByPlace(const PlannedRoute& route, const std::vector<Pixel>& points) {
    std::vector<Label> labels;
    for (std::size_t i = 0; i < points.size(); ++i) {
        std::vector<std::string> lines = pointLines(route.points[i]);
        bool merged = false;
        for (Label& label : labels) {
            if (std::hypot(label.at.x - points[i].x, label.at.y - points[i].y) < kSamePlacePixels) {
                label.lines.insert(label.lines.end(), lines.begin(), lines.end());
                merged = true;
                break;
            }
        }
        if (!merged) labels.push_back(Label{points[i], std::move(lines)});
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

void drawText(SvgCanvas& canvas, const PlacedText& placed, const std::vector<std::string>& lines, int size,
              const char* colour, const char* weight) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        canvas.text(placed.baselines[i], lines[i], "start", size, colour, weight);
    }
}

Box around(Pixel at, double half) {
    return Box{at.x - half, at.y - half, at.x + half, at.y + half};
}

// The flown height of the first leg of `kind`, which is level when the mission flies it so.
std::optional<double> levelHeight(const PlannedRoute& route, FlightLegKind kind, const std::optional<double>& asked) {
    if (!asked) return std::nullopt;
    for (const MeasuredLeg& leg : route.legs) {
        if (leg.kind == kind) return std::max(leg.start.height, leg.end.height);
    }
    return asked;
}

// Loops of every route share one radius; the first one given stands for them.
double loopRadius(const PlannedRoute& route) {
    for (const RoutePoint& point : route.points) {
        if (point.orbitRadius) return *point.orbitRadius;
    }
    return 0.0;
}

}  // namespace

double flownLoiterRadius(const PlannedRoute& route, const RoutePoint& point) {
    if (!fliesOnWings(route.airframe.type)) return 0.0;
    // As the mission writes every loiter: the point's radius or the loop's, never tighter than
    // the aircraft turns, and at least a metre so that its sign says the loop's direction.
    return std::max({std::fabs(point.orbitRadius.value_or(loopRadius(route))), route.airframe.loiterRadius, 1.0});
}

Box labelBounds() {
    constexpr double kInset = 4.0;
    return Box{kPlotLeft + kInset, kPlotTop + kInset, kPlotRight - kInset, kPlotBottom - kInset};
}

void avoidRouteMarks(LabelPlacer& placer, const std::vector<Pixel>& points, Pixel fire,
                     const std::vector<Terminal>& terminals) {
    placer.avoid(around(fire, 13.0));
    for (const Pixel& point : points) placer.avoid(around(point, 8.0));
    for (std::size_t i = 0; i + 1 < points.size(); ++i) placer.avoidLine(points[i], points[i + 1]);
    for (const Terminal& terminal : terminals) placer.avoid(around(terminal.at, 10.0));
    if (!points.empty() && !terminals.empty()) {
        placer.avoidLine(terminals.front().at, points.front());
        placer.avoidLine(points.back(), terminals.back().at);
    }
}

void labelPoints(SvgCanvas& canvas, LabelPlacer& placer, const PlannedRoute& route, const std::vector<Pixel>& points,
                 Pixel fire) {
    std::vector<Label> labels = labelsByPlace(route, points);
    // The fire's label first: it is the one the crew looks for.
    std::stable_partition(labels.begin(), labels.end(), [&](const Label& label) {
        return std::hypot(label.at.x - fire.x, label.at.y - fire.y) < kSamePlacePixels;
    });
    for (Label& label : labels) {
        const double dx = label.at.x - fire.x;
        const double dy = label.at.y - fire.y;
        const double length = std::hypot(dx, dy);
        if (length < kSamePlacePixels) {
            label.lines.front() += " (fire)";
            const PlacedText placed =
                placer.place(label.at, label.lines, kFireLabelSize, true, acrossApproach(points), kFireLabelGap);
            drawText(canvas, placed, label.lines, kFireLabelSize, kFireColour, "bold");
            continue;
        }
        const PlacedText placed =
            placer.place(label.at, label.lines, kLabelSize, false, Pixel{dx / length, dy / length}, kLabelGap);
        drawText(canvas, placed, label.lines, kLabelSize, kInkColour, "normal");
    }
}

void labelTerminal(SvgCanvas& canvas, LabelPlacer& placer, const Terminal& terminal) {
    const std::vector<std::string> lines = {terminal.label + " " + distanceText(terminal.distance)};
    // Where it is, the label leans away from the fire; at the edge, back into the plot.
    const Pixel lean = terminal.inside ? terminal.outward : Pixel{-terminal.outward.x, -terminal.outward.y};
    const PlacedText placed = placer.place(terminal.at, lines, 13, true, lean, 12.0);
    drawText(canvas, placed, lines, 13, kTerminalTextColour, "bold");
}

void labelLevelLegs(SvgCanvas& canvas, LabelPlacer& placer, const PlannedRoute& route, const std::vector<Pixel>& points,
                    const std::vector<Terminal>& terminals) {
    if (points.empty() || terminals.empty()) return;
    const auto label = [&](Pixel a, Pixel b, const std::string& text) {
        const Pixel middle{(a.x + b.x) / 2, (a.y + b.y) / 2};
        const double length = std::max(std::hypot(b.x - a.x, b.y - a.y), 1e-9);
        const Pixel across{-(b.y - a.y) / length, (b.x - a.x) / length};
        const std::vector<std::string> lines = {text};
        const PlacedText placed = placer.place(middle, lines, kLabelSize, true, across, 6.0);
        drawText(canvas, placed, lines, kLabelSize, kTransitColour, "bold");
    };
    if (const auto height = levelHeight(route, FlightLegKind::Transit, route.transitAltitude)) {
        label(terminals.front().at, points.front(),
              "transit level at " + metresText(*height) + ", down over " + route.points.front().name);
    }
    if (const auto height = levelHeight(route, FlightLegKind::Arrival, route.arrivalAltitude)) {
        label(points.back(), terminals.back().at,
              "arrival level at " + metresText(*height) + ", up over " + route.points.back().name);
    }
}

void drawTitle(SvgCanvas& canvas, const PlannedRoute& route) {
    std::string summary = route.missionName + ": entry " + (route.entry.empty() ? "none" : route.entry) + ", " +
                          route.direction + ", flight " + distanceText(route.lengths.value().flightMetres);
    if (route.flightSeconds) {
        summary += ", " + durationText(*route.flightSeconds) + ", holding " + clockText(route.holdSeconds);
    }
    canvas.text(Pixel{kPlotLeft, 28}, summary, "start", 18, kInkColour, "bold");
    const double loopHeight =
        route.points.size() > kLoopStart ? route.points[kLoopStart].place.height : route.fire.height;
    canvas.text(Pixel{kPlotLeft, 50},
                "fire " + fixedDecimals(route.fire.latitude, 5) + ", " + fixedDecimals(route.fire.longitude, 5) +
                    " at " + metresText(route.fire.height) + "; loop at " + metresText(loopHeight) +
                    "; heights above mean sea level, agl above the terrain" +
                    (route.flightSeconds ? "; @ m:ss after take-off" : std::string()),
                "start", 13, "#4b5563");

    // The speed the vehicle holds and its time is stated at, as the route table gives it: a
    // cruise the mission asks above the vehicle's greatest speed is not what it flies.
    std::string flown = std::string(vehicleTypeName(route.airframe.type)) + " at " +
                        fixedDecimals(heldCruise(route.speeds), 1) + " m/s";
    double least = 0.0, most = 0.0;
    for (const RoutePoint& point : route.points) {
        if (!point.orbitTime) continue;
        const double radius = flownLoiterRadius(route, point);
        least = least == 0.0 ? radius : std::min(least, radius);
        most = std::max(most, radius);
    }
    if (most <= 0) {
        flown += "; holds over each point";
    } else {
        flown += "; holds circling at radius " + (least < most ? fixedDecimals(least, 0) + " to " : std::string()) +
                 metresText(most);
    }
    if (const auto height = levelHeight(route, FlightLegKind::Transit, route.transitAltitude)) {
        flown += "; transit level at " + metresText(*height);
    }
    if (const auto height = levelHeight(route, FlightLegKind::Arrival, route.arrivalAltitude)) {
        flown += "; arrival level at " + metresText(*height);
    }
    canvas.text(Pixel{kPlotLeft, 70}, flown, "start", 13, "#4b5563");
}

namespace {

constexpr double kBannerLineHeight = 17.0;

std::vector<std::string> refusalLines(const std::string& reason) {
    // A line of the plot's width holds about this many characters of 13 pixels in bold.
    constexpr std::size_t kLineCharacters = 112;
    constexpr std::size_t kMostLines = 6;
    std::vector<std::string> lines;
    std::string rest = "NOT FLOWN: " + reason;
    while (!rest.empty() && lines.size() < kMostLines) {
        std::size_t cut = rest.size();
        std::size_t skip = 0;
        if (cut > kLineCharacters) {
            cut = rest.rfind(' ', kLineCharacters);
            if (cut == std::string::npos || cut == 0) {
                cut = kLineCharacters;
                // Not inside a character of several bytes.
                while (cut > 0 && (static_cast<unsigned char>(rest[cut]) & 0xC0) == 0x80) --cut;
            } else {
                skip = 1;
            }
        }
        lines.push_back(rest.substr(0, cut));
        rest.erase(0, cut + skip);
    }
    if (!rest.empty()) lines.back() += " ...";
    return lines;
}

}  // namespace

Box refusalBanner(const std::string& reason) {
    const double height = 10.0 + kBannerLineHeight * static_cast<double>(refusalLines(reason).size());
    return Box{kPlotLeft + 1, kPlotTop + 1, kPlotRight - 1, kPlotTop + 1 + height};
}

void drawRefusal(SvgCanvas& canvas, const std::string& reason) {
    const std::vector<std::string> lines = refusalLines(reason);
    const Box banner = refusalBanner(reason);
    canvas.box(banner.left, banner.top, banner.right - banner.left, banner.bottom - banner.top, "#ffe4e6",
               kWarningColour);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        canvas.text(Pixel{kPlotLeft + 10, kPlotTop + 19 + kBannerLineHeight * static_cast<double>(i)}, lines[i],
                    "start", 13, kWarningColour, "bold");
    }
}

}  // namespace firepoint::tools::svg
