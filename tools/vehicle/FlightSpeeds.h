#pragma once

#include "vehicle/Airframe.h"

namespace firepoint::tools {

/// How fast the vehicle flies (metres per second): the cruise speed the mission sets in the
/// autopilot, and the speeds its flight time is estimated with.
struct FlightSpeeds {
    double cruise = 15.0;  ///< horizontal, over the ground
    double climb = 2.5;    ///< upwards, as a multirotor autopilot climbs by default
    double descent = 1.5;  ///< downwards, as a multirotor autopilot descends by default
};

/// The speeds each type flies at unless the mission file says otherwise: a multirotor's as
/// above; a quadplane cruises at 25 m/s (the airspeed ArduPilot's simulated quadplane cruises
/// at, `AIRSPEED_CRUISE`; its lift motors help below 18 m/s, `Q_ASSIST_SPEED`) and climbs and
/// descends on its lift motors at ArduPlane's 2.5 and 1.5 m/s (`Q_WP_SPEED_UP`,
/// `Q_WP_SPEED_DN`); a fixed-wing aircraft cruises at 22 m/s (the simulated plane's
/// `AIRSPEED_CRUISE`) and climbs and sinks at ArduPlane's 5 m/s (`TECS_CLMB_MAX`,
/// `TECS_SINK_MAX`).
FlightSpeeds defaultSpeeds(VehicleType type);

}  // namespace firepoint::tools
