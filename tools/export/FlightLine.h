#pragma once

#include <optional>
#include <vector>

#include "export/RouteAttributes.h"
#include "export/text/AttributeValue.h"
#include "route/PlannedRoute.h"

namespace firepoint::tools {

/// The name of the layer (and GeoJSON's feature kind) of the whole flight.
constexpr char kFlightLayer[] = "flight";

/// The whole flight as its MAVLink mission flies it, origin to destination: on the ground at
/// the origin, up to the take-off altitude, the transit (level where it must be, and down over
/// the first route point), every route point, the arrival (up over the last point and level
/// where it must be), over the destination and down onto its ground. Empty when the route makes
/// no mission (a record without an origin and destination of its own).
std::vector<GeoPosition> flightLinePlaces(const PlannedRoute& route);

/// The flight line's value of every attribute of `attributes`: the route line's, except its
/// name ("<mission> flight"), its kind ("Flight") and its clearance (the least of every leg
/// flown, when the terrain covers them all).
std::vector<text::AttributeValue> flightLineValues(const PlannedRoute& route,
                                                   const std::vector<RouteAttribute>& attributes);

}  // namespace firepoint::tools
