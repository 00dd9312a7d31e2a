/*
 * Draws the page background and the aids for reading the map: grid, north arrow and scale bar. The
 * grid lines and the scale bar take their spacing from the same frame, so they agree with each
 * other and with the points placed through it.
 */
#include "preview/svg/FrameDrawing.h"

#include "preview/svg/PageLayout.h"
#include "preview/svg/PreviewStyle.h"
#include "preview/svg/SvgNumbers.h"

namespace firepoint::tools::svg {

void drawPlotArea(SvgCanvas& canvas) {
    // Covers the whole page, so it has to precede every other drawing call.
    canvas.fillPage("#ffffff");
    canvas.box(kPlotLeft, kPlotTop, kPlotWidth, kPlotHeight, "#fbfaf7", "#9ca3af");
}

void drawGrid(SvgCanvas& canvas, const PreviewFrame& frame) {
    constexpr Stroke kGridStroke{"#e5e7eb", 1.0, nullptr};
    canvas.openGroup("grid");
    for (const double x : frame.gridColumns()) canvas.line(Pixel{x, kPlotTop}, Pixel{x, kPlotBottom}, kGridStroke);
    for (const double y : frame.gridRows()) canvas.line(Pixel{kPlotLeft, y}, Pixel{kPlotRight, y}, kGridStroke);
    canvas.closeGroup();
}

void drawNorthArrow(SvgCanvas& canvas) {
    // Sits above the plot's top right corner. Pixel y grows downwards, which is why the direction
    // (0, -1) points up.
    const Pixel at{kPlotRight - 14, kPlotTop - 40};
    canvas.arrowHead(Pixel{at.x, at.y - 8}, Pixel{0, -1}, kInkColour, 16);
    canvas.line(Pixel{at.x, at.y - 4}, Pixel{at.x, at.y + 16}, Stroke{kInkColour, 2, nullptr});
    canvas.text(Pixel{at.x - 14, at.y + 12}, "N", "end", 15, kInkColour, "bold");
}

Pixel drawScaleBar(SvgCanvas& canvas, const PreviewFrame& frame) {
    const double step = frame.gridStep();
    // The bar is one grid step long: a step of 100 m at 0.5 pixels per metre gives 50 pixels.
    const double length = step * frame.scale();
    const double y = kPlotBottom + 30;
    const Pixel end{kPlotLeft + length, y};
    const Stroke tick{kInkColour, 2, nullptr};
    canvas.line(Pixel{kPlotLeft, y}, end, Stroke{kInkColour, 3, nullptr});
    canvas.line(Pixel{kPlotLeft, y - 6}, Pixel{kPlotLeft, y + 6}, tick);
    canvas.line(Pixel{end.x, y - 6}, Pixel{end.x, y + 6}, tick);
    canvas.text(Pixel{end.x + 8, y + 5}, distanceText(step) + " (grid " + distanceText(step) + ")");
    return end;
}

}  // namespace firepoint::tools::svg
