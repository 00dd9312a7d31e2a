#pragma once

#include <vector>

#include "preview/svg/Pixel.h"
#include "preview/svg/SvgCanvas.h"
#include "preview/svg/Terminals.h"
#include "route/PlannedRoute.h"

namespace firepoint::tools::svg {

// The route's layers, bottom to top. `points` are the route's points on the page, in route
// order; each leg carries an arrow in the direction of flight where it is long enough to show one.

/// The legs from the origin to the pre-point and from the closing point to the destination.
void drawTransit(SvgCanvas& canvas, const std::vector<Pixel>& points, const std::vector<Terminal>& terminals);

/// The approach: pre-point, over the fire, to the loop's entry.
void drawApproach(SvgCanvas& canvas, const std::vector<Pixel>& points);

/// The loop, from its entry to its closing point.
void drawLoop(SvgCanvas& canvas, const std::vector<Pixel>& points);

/// Over the legs and around the points whose clearance over the terrain is below `minimum`
/// (metres), a wide stroke in the warning colour: the transit and the arrival (flown level
/// instead), the approach and the loop. Returns whether anything was below it.
bool drawLowClearance(SvgCanvas& canvas, const PlannedRoute& route, const std::vector<Pixel>& points,
                      const std::vector<Terminal>& terminals, double minimum);

/// The fire, under the point above it.
void drawFire(SvgCanvas& canvas, Pixel fire);

/// Where a winged aircraft circles a point it holds at, the circle it flies (the radius
/// `flownLoiterRadius` gives, at `scale` pixels per metre), thin and dashed.
void drawLoiterCircles(SvgCanvas& canvas, const PlannedRoute& route, const std::vector<Pixel>& points, double scale);

/// A marker on every point, Actpoints apart from Waypoints.
void drawPointMarkers(SvgCanvas& canvas, const PlannedRoute& route, const std::vector<Pixel>& points);

/// `terminal`'s mark: a square where it is, or an arrow at the plot's edge pointing to it.
void drawTerminalMark(SvgCanvas& canvas, const Terminal& terminal);

}  // namespace firepoint::tools::svg
