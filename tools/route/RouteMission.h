#pragma once

#include "mavlink/MavlinkMission.h"
#include "route/PlannedRoute.h"
#include "vehicle/FlightConditions.h"

namespace firepoint::tools {

/// The MAVLink mission that flies `route`: take-off at the origin (the home position), the
/// camera on the fire, a loiter at every point with an orbit time (turning the loop's way), a
/// picture after every point with a photo type, then over the destination and a landing there.
/// Take-off and approach keep at least the route's height above the fire over the ground they
/// leave and reach; the transit and the arrival are flown level where the route says so.
/// Heights are above mean sea level.
MissionRequest missionRequestFor(const PlannedRoute& route);

/// What `route`'s flight is timed for: its aircraft, speeds and wind.
FlightConditions flightConditionsOf(const PlannedRoute& route);

}  // namespace firepoint::tools
