/*
 * Draws a side view of the flight: the flown height over the terrain against the distance along
 * the route. One pass over the samples finds the ranges, which are widened to round steps and
 * turned into two mapping functions that place everything drawn afterwards. Layers go from back to
 * front: box and grid, terrain, minimum clearance line, flown line, and last the mark at the
 * smallest clearance. Samples without a terrain height break the terrain and the dashed line but
 * not the flown one.
 */
#include "preview/svg/ProfilePanel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "preview/svg/PageLayout.h"
#include "preview/svg/PreviewStyle.h"
#include "preview/svg/SvgNumbers.h"
#include "route/PlannedRoute.h"

namespace firepoint::tools::svg {
namespace {

constexpr char kTerrainFill[] = "#d6c7a1";
constexpr char kTerrainEdge[] = "#8b7355";
// Room at the panel's left for the heights, at its top for its title, at its bottom for the
// distances (pixels).
constexpr double kAxisLeft = 56.0;
constexpr double kTitleRoom = 22.0;
constexpr double kAxisBottom = 36.0;

// 1, 2 or 5 times a power of ten, so that about `count` steps span `range`.
double niceStep(double range, int count) {
    // The floor keeps the logarithm defined when the range is zero.
    const double raw = std::max(range / count, 1e-9);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    // Takes the first step not below the raw one, so the range needs at most `count` of them: 86 m
    // in 4 gives 21.5, and 50 is chosen.
    for (const double step : {1.0, 2.0, 5.0, 10.0}) {
        if (step * power >= raw) return step * power;
    }
    return 10.0 * power;
}

}  // namespace

void drawProfile(SvgCanvas& canvas, double top, const std::vector<ProfileSample>& profile,
                 const std::optional<double>& minClearance) {
    // Returns before the group is opened, so groups stay balanced, and the ranges below have at
    // least one sample to start from.
    if (profile.empty()) return;
    const double left = kPlotLeft + kAxisLeft;
    const double right = kPlotRight;
    const double plotTop = top + kTitleRoom;
    const double bottom = top + kProfilePanelHeight - kAxisBottom;

    double length = 0.0;
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const ProfileSample& sample : profile) {
        length = std::max(length, sample.alongMetres);
        low = std::min(low, sample.flownHeight);
        high = std::max(high, sample.flownHeight);
        if (sample.terrainHeight) {
            low = std::min(low, *sample.terrainHeight);
            high = std::max(high, *sample.terrainHeight);
        }
    }
    // Heights from 312 to 398 m give a step of 50 and an axis from 300 to 400. The 10 m minimum
    // stops nearly level data from being stretched over the whole panel.
    const double heightStep = niceStep(std::max(high - low, 10.0), 4);
    low = std::floor(low / heightStep) * heightStep;
    // When low and high fall on the same multiple, the extra step keeps the height mapping from
    // dividing by zero: level at 100 m gives an axis from 100 to 105.
    high = std::max(std::ceil(high / heightStep) * heightStep, low + heightStep);
    // Keeps the distance mapping from dividing by zero when every sample lies at distance 0.
    length = std::max(length, 1.0);
    const auto x = [&](double along) { return left + (right - left) * along / length; };
    const auto y = [&](double height) { return bottom - (bottom - plotTop) * (height - low) / (high - low); };

    canvas.openGroup("profile");
    canvas.text(Pixel{kPlotLeft, top + 14},
                std::string("side view from take-off to landing: the height flown over the terrain (metres above mean "
                            "sea level)") +
                    (minClearance ? "; dashed: the minimum clearance" : ""),
                "start", 13, kInkColour, "bold");
    canvas.box(left, plotTop, right - left, bottom - plotTop, "#fbfaf7", "#9ca3af");
    constexpr Stroke kGridStroke{"#e5e7eb", 1.0, nullptr};
    // The half step of tolerance keeps the top line despite rounding in the repeated addition.
    for (double h = low; h <= high + heightStep / 2; h += heightStep) {
        canvas.line(Pixel{left, y(h)}, Pixel{right, y(h)}, kGridStroke);
        canvas.text(Pixel{left - 6, y(h) + 4}, fixedDecimals(h, 0), "end", 11, "#4b5563");
    }
    const double distanceStep = niceStep(length, 8);
    // The tolerance is small here because the length is seldom a multiple of the step; half a step
    // could put a tick beyond the right edge.
    for (double d = 0.0; d <= length + distanceStep / 100; d += distanceStep) {
        canvas.line(Pixel{x(d), bottom}, Pixel{x(d), bottom + 5}, Stroke{kInkColour, 1.0, nullptr});
        canvas.text(Pixel{x(d), bottom + 18}, distanceText(d), "middle", 11, "#4b5563");
    }

    // The terrain as filled runs between the places without a height.
    std::vector<Pixel> run;
    // Closes a run down to the panel's bottom edge to make a fillable shape. A single sample has
    // no width and is dropped.
    const auto closeRun = [&]() {
        if (run.size() >= 2) {
            std::vector<Pixel> shape = run;
            shape.push_back(Pixel{run.back().x, bottom});
            shape.push_back(Pixel{run.front().x, bottom});
            canvas.polygon(shape, kTerrainFill, kTerrainEdge);
        }
        run.clear();
    };
    for (const ProfileSample& sample : profile) {
        if (!sample.terrainHeight) {
            closeRun();
            continue;
        }
        run.push_back(Pixel{x(sample.alongMetres), y(*sample.terrainHeight)});
    }
    // The last run has no gap after it to close it.
    closeRun();

    if (minClearance) {
        std::vector<Pixel> floor;
        const auto flush = [&]() {
            if (floor.size() >= 2) canvas.polyline(floor, Stroke{kWarningColour, 1.0, "5 4"});
            floor.clear();
        };
        for (const ProfileSample& sample : profile) {
            if (!sample.terrainHeight) {
                flush();
                continue;
            }
            // The axis range leaves the minimum clearance out, so the line is capped at the top:
            // with the axis ending at 400, terrain at 390 and a clearance of 30 draw at 400, not
            // 420.
            floor.push_back(Pixel{x(sample.alongMetres), y(std::min(*sample.terrainHeight + *minClearance, high))});
        }
        flush();
    }

    std::vector<Pixel> flight;
    // Points into `profile`, and only at samples with a terrain height, so it can be dereferenced
    // below. The strict comparison keeps the first of equal clearances; samples on the ground are
    // passed over, as they would otherwise win.
    const ProfileSample* least = nullptr;
    for (const ProfileSample& sample : profile) {
        flight.push_back(Pixel{x(sample.alongMetres), y(sample.flownHeight)});
        if (sample.terrainHeight && !sample.onTheGround &&
            (least == nullptr ||
             sample.flownHeight - *sample.terrainHeight < least->flownHeight - *least->terrainHeight)) {
            least = &sample;
        }
    }
    canvas.polyline(flight, Stroke{kLoopColour, 2.0, nullptr});
    if (least != nullptr) {
        const Pixel at{x(least->alongMetres), y(least->flownHeight)};
        const double clearance = least->flownHeight - *least->terrainHeight;
        // A clearance exactly at the minimum does not count as too low.
        const bool tooLow = minClearance && clearance < *minClearance;
        canvas.line(at, Pixel{at.x, y(*least->terrainHeight)},
                    Stroke{tooLow ? kWarningColour : kInkColour, 1.5, "2 2"});
        // In the right half the text runs leftwards from the mark, so that it stays on the panel.
        const bool textLeft = at.x > (left + right) / 2;
        canvas.text(Pixel{at.x + (textLeft ? -6.0 : 6.0), at.y - 6},
                    "least " + clearanceText(clearance) + " m over the terrain at " + distanceText(least->alongMetres),
                    textLeft ? "end" : "start", 11, tooLow ? kWarningColour : kInkColour, "bold");
    }
    canvas.closeGroup();
}

}  // namespace firepoint::tools::svg
