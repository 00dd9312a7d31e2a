#pragma once

#include <optional>
#include <string>
#include <vector>

#include "route/PlannedRoute.h"
#include "route/ProfileSample.h"

namespace firepoint::tools {

struct RoutePreviewOptions {
    /// Metres the flight keeps above the terrain, when the route was measured against one.
    std::optional<double> minClearance;
    /// Why the route is not flown ("the route does not clear the terrain ..."); empty when it is.
    std::string refusal;
    /// The flight's side view, drawn under the map when given (`flightProfile`): the height
    /// flown over the terrain from the take-off to the landing.
    std::vector<ProfileSample> profile;
};

/// An SVG picture of `route` that a person reads at a glance: north up, metres around the
/// fire with a grid and a scale bar, every point labelled with its index and name, arrows in
/// the direction of flight, the fire, the pre-point and the approach over the fire, and the
/// origin and destination, drawn where they are or, outside the frame, as an arrow at the
/// frame's edge with their distance from the fire. Throws `std::runtime_error` when a point
/// has no finite position.
///
/// With `options`, the picture also tells what a crew checks before the flight: with a
/// `minClearance`, every leg and point below it in a warning colour (and the legend says so);
/// with a `refusal`, a banner across the top that the route was not planned or written, and why.
/// Every point's label carries its hold (orbit time) and its arrival time, the header the
/// flight time.
std::string renderRouteSvg(const PlannedRoute& route, const RoutePreviewOptions& options = {});

}  // namespace firepoint::tools
