/*
 * Turns vehicle types into mission-file names and default loiter radii; the reverse lookup
 * compares against the forward one, so each spelling is kept in one place.
 */
#include "vehicle/Airframe.h"

namespace firepoint::tools {

const char* vehicleTypeName(VehicleType type) {
    switch (type) {
        case VehicleType::Multirotor: return "multirotor";
        case VehicleType::Quadplane: return "quadplane";
        case VehicleType::FixedWing: return "fixedwing";
    }
    return "multirotor";
}

std::optional<VehicleType> vehicleTypeNamed(std::string_view name) {
    // A new type must join this list too, or its name is written but not recognised when read
    // back.
    for (const VehicleType type : {VehicleType::Multirotor, VehicleType::Quadplane, VehicleType::FixedWing}) {
        if (name == vehicleTypeName(type)) return type;
    }
    return std::nullopt;
}

bool fliesOnWings(VehicleType type) {
    // A type added later counts as winged unless it is excluded here.
    return type != VehicleType::Multirotor;
}

Airframe defaultAirframe(VehicleType type) {
    switch (type) {
        case VehicleType::Multirotor: return Airframe{type, 0.0};
        case VehicleType::Quadplane: return Airframe{type, kQuadplaneLoiterRadius};
        case VehicleType::FixedWing: return Airframe{type, kFixedWingLoiterRadius};
    }
    // Only a value outside the enumeration gets here; it becomes a multirotor with radius 0.
    return Airframe{};
}

}  // namespace firepoint::tools
