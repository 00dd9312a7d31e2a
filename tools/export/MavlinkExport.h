#pragma once

#include <string>

#include "export/PlannedRoute.h"
#include "mavlink/MavlinkMission.h"

namespace firepoint::tools {

enum class MavlinkFormat {
    PlanFile,      // JSON plan file
    WaypointList,  // QGC WPL 110
};

/// The MAVLink mission that flies `route`: take-off at the origin (the home position), the
/// camera on the fire, a loiter at every point with an orbit time (turning the loop's way), a
/// picture after every point with a photo type, then over the destination and a landing there.
/// Take-off and approach keep at least the route's height above the fire over the ground they
/// leave and reach; the transit and the arrival are flown level where the route says so.
/// Heights are above mean sea level.
MissionRequest missionRequestFor(const PlannedRoute& route);

/// Writes the mission of `route` to `path`. Throws `std::runtime_error` naming the path when it
/// cannot be written, `std::invalid_argument` when a position is not finite.
void writeMavlinkMission(const PlannedRoute& route, MavlinkFormat format, const std::string& path,
                         const PlanFileSettings& settings = PlanFileSettings{});

}  // namespace firepoint::tools
