/*
 * Chooses speeds by type; the braces fill cruise, climb, descent and maxSpeed by position, so
 * reordering those fields would silently swap values.
 */
#include "vehicle/FlightSpeeds.h"

namespace firepoint::tools {

FlightSpeeds defaultSpeeds(VehicleType type) {
    switch (type) {
        case VehicleType::Multirotor: return FlightSpeeds{};
        case VehicleType::Quadplane: return FlightSpeeds{25.0, 2.5, 1.5, 35.0};
        case VehicleType::FixedWing: return FlightSpeeds{22.0, 5.0, 5.0, 30.0};
    }
    return FlightSpeeds{};
}

}  // namespace firepoint::tools
