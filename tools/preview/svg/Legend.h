#pragma once

#include "preview/svg/Pixel.h"
#include "preview/svg/SvgCanvas.h"

namespace firepoint::tools::svg {

/// The key to the route's lines and point markers, in one row in the footer, starting clear of
/// the scale bar's text that ends at `scaleBarEnd`'s right.
void drawLegend(SvgCanvas& canvas, Pixel scaleBarEnd);

}  // namespace firepoint::tools::svg
