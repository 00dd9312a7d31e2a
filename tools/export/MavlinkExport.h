#pragma once

#include <string>

#include "mavlink/MavlinkMission.h"
#include "route/PlannedRoute.h"

namespace firepoint::tools {

enum class MavlinkFormat {
    PlanFile,      // JSON plan file
    WaypointList,  // QGC WPL 110
};

/// Writes the mission of `route` to `path`. Throws `std::runtime_error` naming the path when it
/// cannot be written, `std::invalid_argument` when a position is not finite.
void writeMavlinkMission(const PlannedRoute& route, MavlinkFormat format, const std::string& path,
                         const PlanFileSettings& settings = PlanFileSettings{});

}  // namespace firepoint::tools
