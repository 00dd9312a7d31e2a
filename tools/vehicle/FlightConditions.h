#pragma once

#include "vehicle/Airframe.h"
#include "vehicle/FlightSpeeds.h"
#include "vehicle/Wind.h"

namespace firepoint::tools {

/// What a flight is timed for: the aircraft, its speeds, the wind it flies in.
struct FlightConditions {
    VehicleType type = VehicleType::Multirotor;
    FlightSpeeds speeds;
    Wind wind;
};

}  // namespace firepoint::tools
