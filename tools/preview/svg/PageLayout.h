#pragma once

namespace firepoint::tools::svg {

// The page and the plot inside it (pixels); the header above the plot holds the title and the
// north arrow, the footer below it the scale bar and the legend.
constexpr double kPageWidth = 960.0;
constexpr double kPageHeight = 794.0;
constexpr double kPlotLeft = 30.0;
constexpr double kPlotTop = 84.0;
constexpr double kPlotRight = kPageWidth - 30.0;
constexpr double kPlotBottom = kPageHeight - 80.0;
constexpr double kPlotWidth = kPlotRight - kPlotLeft;
constexpr double kPlotHeight = kPlotBottom - kPlotTop;
/// Places this close to the plot's edge are drawn as an arrow at the edge instead.
constexpr double kEdgeInset = 34.0;

}  // namespace firepoint::tools::svg
