#include "preview/svg/Legend.h"

#include "preview/svg/PreviewStyle.h"

namespace firepoint::tools::svg {
namespace {

// Room for the scale bar's text, then each entry's sample and its text (pixels).
constexpr double kGapAfterScaleBar = 170.0;
constexpr double kLineSample = 28.0;
constexpr double kLineEntryText = kLineSample + 6.0;

void lineEntry(SvgCanvas& canvas, Pixel at, const Stroke& stroke, const char* text) {
    canvas.line(at, Pixel{at.x + kLineSample, at.y}, stroke);
    canvas.text(Pixel{at.x + kLineEntryText, at.y + 5}, text);
}

void markerEntry(SvgCanvas& canvas, Pixel at, const PointMarker& marker, const char* text) {
    canvas.circle(at, marker.radius, marker.fill, kInkColour);
    canvas.text(Pixel{at.x + 10, at.y + 5}, text);
}

}  // namespace

void drawLegend(SvgCanvas& canvas, Pixel scaleBarEnd, bool lowClearance) {
    // Entries left to right, each as far from the last as the last one's text needs.
    double x = scaleBarEnd.x + kGapAfterScaleBar;
    const double y = scaleBarEnd.y;
    lineEntry(canvas, Pixel{x, y}, kLoopStroke, "loop");
    x += 80;
    lineEntry(canvas, Pixel{x, y}, kApproachStroke, "approach");
    x += 110;
    lineEntry(canvas, Pixel{x, y}, kTransitStroke, "to/from origin, destination");
    x += 230;
    markerEntry(canvas, Pixel{x, y}, kActpointMarker, "Actpoint");
    x += 90;
    markerEntry(canvas, Pixel{x, y}, kWaypointMarker, "Waypoint");
    if (lowClearance) {
        lineEntry(canvas, Pixel{scaleBarEnd.x + kGapAfterScaleBar, y + 24}, kLowClearanceStroke,
                  "below the minimum clearance over the terrain");
    }
}

}  // namespace firepoint::tools::svg
