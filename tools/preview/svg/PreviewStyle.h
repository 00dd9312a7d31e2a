#pragma once

namespace firepoint::tools::svg {

constexpr char kInkColour[] = "#111827";
constexpr char kLoopColour[] = "#c2410c";
constexpr char kApproachColour[] = "#1d4ed8";
constexpr char kTransitColour[] = "#6b7280";
constexpr char kFireColour[] = "#dc2626";
constexpr char kActpointColour[] = "#0f766e";
constexpr char kTerminalTextColour[] = "#374151";
// Below the minimum clearance, and a refused route's banner.
constexpr char kWarningColour[] = "#e11d48";

/// How a line is drawn: `width` (pixels) and an SVG dash pattern, or none for a solid line.
struct Stroke {
    const char* colour;
    double width;
    const char* dash;
};

/// How a route point is marked: a circle of `radius` (pixels) filled with `fill`.
struct PointMarker {
    double radius;
    const char* fill;
};

// Shared by the layers and the legend, so that the legend shows what the layers draw.
constexpr Stroke kLoopStroke{kLoopColour, 3.0, nullptr};
constexpr Stroke kApproachStroke{kApproachColour, 2.5, "8 5"};
constexpr Stroke kTransitStroke{kTransitColour, 1.5, "2 5"};
constexpr PointMarker kActpointMarker{5.5, kActpointColour};
constexpr PointMarker kWaypointMarker{5.0, "#ffffff"};
constexpr Stroke kLoiterStroke{kLoopColour, 1.0, "3 4"};
constexpr Stroke kLowClearanceStroke{kWarningColour, 6.0, nullptr};

}  // namespace firepoint::tools::svg
