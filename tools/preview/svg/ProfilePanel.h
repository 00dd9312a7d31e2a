#pragma once

#include <optional>
#include <vector>

#include "preview/SvgPreview.h"
#include "preview/svg/SvgCanvas.h"

namespace firepoint::tools::svg {

/// Pixels the side view adds below the page's footer.
constexpr double kProfilePanelHeight = 210.0;

/// The flight's side view in a panel whose top is at `top`: the terrain filled, the height
/// flown as a line over it, with a `minClearance` a dashed line that far over the terrain, and
/// the least clearance marked with its figure; heights and distances on the axes.
void drawProfile(SvgCanvas& canvas, double top, const std::vector<ProfileSample>& profile,
                 const std::optional<double>& minClearance);

}  // namespace firepoint::tools::svg
