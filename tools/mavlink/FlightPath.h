#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "mavlink/MavlinkMission.h"

namespace firepoint::tools {

/// What the vehicle does on one leg of its flight.
enum class FlightLegKind {
    TakeOff,  ///< straight up from the origin's ground
    Transit,  ///< from over the origin to the first route point, or to over it
    Descent,  ///< straight down over the first route point onto the route's height
    Route,    ///< from one route point to the next
    Climb,    ///< straight up over the last route point
    Arrival,  ///< from the last route point, or from over it, to over the destination
    Landing,  ///< straight down onto the destination's ground
};

/// The word for `kind` in tables and messages: "take-off", "transit", "descent", "route",
/// "climb", "arrival", "landing".
const char* flightLegKindName(FlightLegKind kind);

/// Whether legs of `kind` keep their position and only change height.
bool isVertical(FlightLegKind kind);

/// A place the vehicle passes, in flight order.
struct FlightStop {
    MissionPlace place;
    /// "origin", the route point's name (over which the vehicle climbs or descends as well),
    /// "destination".
    std::string name;
    /// Index of the route point flown here in the request's route; -1 for any other stop.
    int routePoint = -1;
};

/// A leg from one stop to the next.
struct FlightLeg {
    FlightLegKind kind;
    std::size_t from;  ///< index of its first stop
    std::size_t to;    ///< index of its last stop
};

/// Everything a MAVLink mission of a request flies, stop by stop: on the ground at the origin,
/// over it at the take-off altitude, over the first route point at the transit altitude when the
/// transit is flown level, every route point, over the last one at the arrival altitude when the
/// arrival is flown level, over the destination, on its ground. Mission items and terrain checks
/// both read it, so that what is checked is what is flown.
struct FlightPath {
    std::vector<FlightStop> stops;
    std::vector<FlightLeg> legs;    ///< one from each stop to the next
    double takeoffAltitude = 0.0;   ///< metres above mean sea level
    double approachAltitude = 0.0;  ///< over the destination before the landing
};

/// The flight of `request`. Take-off altitude: the route's first height, at least
/// `relativeHeight` above the origin, at least the transit altitude; approach altitude: the
/// route's last height, at least `relativeHeight` above the destination, at least the arrival
/// altitude. With a transit altitude the vehicle flies level at the take-off altitude to over
/// the first route point and goes straight down to it; with an arrival altitude it climbs
/// straight up over the last route point to the approach altitude and flies level to over the
/// destination. Straight legs change height evenly along their length.
///
/// Throws `std::invalid_argument` when a value is not finite, or when the take-off would not
/// climb or the approach would not be above the destination.
FlightPath flightPathOf(const MissionRequest& request);

}  // namespace firepoint::tools
