#pragma once

#include <string>
#include <vector>

#include "preview/svg/Pixel.h"
#include "preview/svg/SvgCanvas.h"
#include "preview/svg/Terminals.h"
#include "route/PlannedRoute.h"

namespace firepoint::tools::svg {

/// Every point's index and name, set radially out from the fire so that the loop's labels
/// stay clear of it; points at one place share one label, and the label at the fire, marked
/// "(fire)", is set across the approach rather than on it. `points` are the route's points on
/// the page, in route order.
void labelPoints(SvgCanvas& canvas, const PlannedRoute& route, const std::vector<Pixel>& points, Pixel fire);

/// `terminal`'s name and distance from the fire, beside its mark and inside the plot.
void labelTerminal(SvgCanvas& canvas, const Terminal& terminal);

/// The header: the mission, its entry, direction, flight length and flight time, and where the
/// fire and the loop are.
void drawTitle(SvgCanvas& canvas, const PlannedRoute& route);

/// A banner across the top of the plot: the route is not flown, and `reason`.
void drawRefusal(SvgCanvas& canvas, const std::string& reason);

}  // namespace firepoint::tools::svg
