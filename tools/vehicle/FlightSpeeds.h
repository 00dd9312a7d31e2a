#pragma once

#include "vehicle/Airframe.h"

namespace firepoint::tools {

/// How fast the vehicle flies (metres per second): the cruise speed the mission sets in the
/// autopilot, and the speeds its flight time is estimated with.
struct FlightSpeeds {
    double cruise = 15.0;  ///< horizontal, over the ground
    double climb = 2.5;    ///< upwards, as a multirotor autopilot climbs by default
    double descent = 1.5;  ///< downwards, as a multirotor autopilot descends by default
    /// The fastest the vehicle flies through the air, whatever the mission asks: a multirotor's
    /// cruise is a ground speed that it holds only while the air speed this needs stays within
    /// it; a winged aircraft's cruise is an air speed, bounded by it.
    double maxSpeed = 10.0;
};

/// The speeds each type flies at unless the mission file says otherwise: a multirotor's as
/// above, its greatest speed ArduCopter's `WPNAV_SPEED` default (10 m/s; the simulated copter
/// tops out at 10.2-10.3 m/s in still air, whatever the mission's cruise); a quadplane cruises at 25 m/s (the airspeed ArduPilot's simulated quadplane cruises
/// at, `AIRSPEED_CRUISE`; its lift motors help below 18 m/s, `Q_ASSIST_SPEED`) and climbs and
/// descends on its lift motors at ArduPlane's 2.5 and 1.5 m/s (`Q_WP_SPEED_UP`,
/// `Q_WP_SPEED_DN`); a fixed-wing aircraft cruises at 22 m/s (the simulated plane's
/// `AIRSPEED_CRUISE`) and climbs and sinks at ArduPlane's 5 m/s (`TECS_CLMB_MAX`,
/// `TECS_SINK_MAX`). The winged types' greatest speeds are the simulated aircraft's
/// `AIRSPEED_MAX`: 35 m/s for the quadplane, 30 m/s for the plane.
FlightSpeeds defaultSpeeds(VehicleType type);

}  // namespace firepoint::tools
