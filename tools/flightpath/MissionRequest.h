#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vehicle/Airframe.h"
#include "vehicle/FlightSpeeds.h"
#include "vehicle/Wind.h"

namespace firepoint::tools {

/// A place in WGS 84 with its altitude above mean sea level (metres).
struct MissionPlace {
    double latitude = 0.0;
    double longitude = 0.0;
    double altitude = 0.0;
};

/// One point of the planned route as a ground station needs it.
struct MissionPoint {
    MissionPlace place;
    std::string name;                   ///< the planner's name for the point, for messages
    std::optional<double> orbitTime;    ///< seconds
    std::optional<double> orbitRadius;  ///< metres
    std::optional<std::string> photoType;
};

/// What a MAVLink mission is made from: where the vehicle takes off (the home position), the
/// fire the camera faces, the route in order, and where the vehicle lands.
struct MissionRequest {
    MissionPlace home;
    MissionPlace fire;
    std::vector<MissionPoint> route;
    MissionPlace destination;
    /// Least height (metres) above the home position after the take-off and above the
    /// destination before the landing: the route's height above the fire.
    double relativeHeight = 0.0;
    /// Turning sense of the loop, which every loiter carries (ground stations and fixed-wing
    /// autopilots read it from the sign of the loiter radius).
    bool counterClockwise = false;
    /// The vehicle's speeds; the cruise speed is set in the autopilot after the take-off.
    FlightSpeeds speeds;
    /// The kind of aircraft, which decides the take-off, the loiters' radius and the landing.
    Airframe airframe;
    /// The wind it flies in: a winged aircraft lands into it.
    Wind wind;
    /// When set, the transit from the origin to the first route point is flown level, at this
    /// altitude (metres above mean sea level) or the take-off altitude if that is higher, and the
    /// vehicle descends over the first route point: the straight leg would come too close to the
    /// terrain under it.
    std::optional<double> transitAltitude;
    /// When set, the vehicle climbs over the last route point to this altitude (or the approach
    /// altitude if that is higher) and flies level to over the destination, for the same reason.
    std::optional<double> arrivalAltitude;
};

}  // namespace firepoint::tools
