#pragma once

#include <string>

#include "route/PlannedRoute.h"

namespace firepoint::tools {

/// An SVG picture of `route` that a person reads at a glance: north up, metres around the
/// fire with a grid and a scale bar, every point labelled with its index and name, arrows in
/// the direction of flight, the fire, the pre-point and the approach over the fire, and the
/// origin and destination, drawn where they are or, outside the frame, as an arrow at the
/// frame's edge with their distance from the fire. Throws `std::runtime_error` when a point
/// has no finite position.
std::string renderRouteSvg(const PlannedRoute& route);

}  // namespace firepoint::tools
