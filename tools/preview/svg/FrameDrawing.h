#pragma once

#include "preview/svg/Pixel.h"
#include "preview/svg/PreviewFrame.h"
#include "preview/svg/SvgCanvas.h"

namespace firepoint::tools::svg {

// What the reader measures the route by: the plot, its grid, the north arrow and the scale bar.

/// The page's background and the plot's box.
void drawPlotArea(SvgCanvas& canvas);

/// Grid lines every `frame.gridStep()` metres, counted from the fire.
void drawGrid(SvgCanvas& canvas, const PreviewFrame& frame);

/// North arrow, in the header where no origin arrow can meet it.
void drawNorthArrow(SvgCanvas& canvas);

/// The scale bar, one grid step long, under the plot's left corner; returns the bar's right end.
Pixel drawScaleBar(SvgCanvas& canvas, const PreviewFrame& frame);

}  // namespace firepoint::tools::svg
