#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "flightpath/MissionRequest.h"

namespace firepoint::tools {

/// What the vehicle does on one leg of its flight.
enum class FlightLegKind {
    TakeOff,  ///< straight up from the origin's ground
    Transit,  ///< from over the origin to the first route point, or to over it
    Descent,  ///< straight down over the first route point onto the route's height
    Route,    ///< from one route point to the next
    Climb,    ///< straight up over the last route point
    Arrival,  ///< from the last route point, or from over it, to over the destination (a
              ///< winged aircraft: to its approach point)
    /// A winged aircraft's way from its approach point to the destination: a quadplane's level
    /// flight to over it, a fixed-wing aircraft's glide onto its ground.
    LandingApproach,
    Landing,  ///< straight down onto the destination's ground
};

/// The word for `kind` in tables and messages: "take-off", "transit", "descent", "route",
/// "climb", "arrival", "landing approach", "landing".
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
    double approachAltitude = 0.0;  ///< over the destination before the landing (a winged
                                    ///< aircraft: at its approach point)
    /// The stop where a winged aircraft's landing approach starts; 0 for a multirotor.
    std::size_t approachStop = 0;
};

/// The flight of `request`. Take-off altitude: the route's first height, at least
/// `relativeHeight` above the origin, at least the transit altitude; approach altitude: the
/// route's last height, at least `relativeHeight` above the destination, at least the arrival
/// altitude. With a transit altitude the vehicle flies level at the take-off altitude to over
/// the first route point and goes straight down to it; with an arrival altitude it climbs
/// straight up over the last route point to the approach altitude and flies level to over the
/// destination. Straight legs change height evenly along their length.
///
/// A winged aircraft (`fliesOnWings`) does not come down over the destination: it flies from the
/// last route point (or from over it) to its approach point, on the geodesic from the
/// destination towards that stop, and lands from there. Its approach altitude is `relativeHeight`
/// above the destination, at least the arrival altitude. A quadplane's approach point lies
/// `quadplaneApproachMetres` before the destination (beyond the last stop when that is nearer;
/// due north of the destination when it is over it); it flies level to over the destination and
/// lands straight down. A fixed-wing aircraft's lies where a glide at `kLandingGlideSlope` from
/// the approach altitude meets the destination's ground, and the glide is its last leg. In a
/// wind (`MissionRequest::wind`) both approach points lie downwind of the destination instead,
/// so that the approach is flown into the wind, and a fixed-wing aircraft flies to its approach
/// point wherever that lies.
///
/// Throws `std::invalid_argument` when a value is not finite, when the take-off would not climb
/// or the approach would not be above the destination, or when (in still air) the destination
/// lies nearer to the last stop of a fixed-wing aircraft's route than its glide needs, which
/// says so with both lengths.
FlightPath flightPathOf(const MissionRequest& request);

}  // namespace firepoint::tools
