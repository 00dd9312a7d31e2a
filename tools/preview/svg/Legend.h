#pragma once

#include "preview/svg/Pixel.h"
#include "preview/svg/SvgCanvas.h"

namespace firepoint::tools::svg {

/// The key to the route's lines and point markers, in one row in the footer, starting clear of
/// the scale bar's text that ends at `scaleBarEnd`'s right; with `lowClearance` a second row
/// for what is below the minimum clearance.
void drawLegend(SvgCanvas& canvas, Pixel scaleBarEnd, bool lowClearance = false);

}  // namespace firepoint::tools::svg
