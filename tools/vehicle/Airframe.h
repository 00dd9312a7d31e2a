#pragma once

#include <optional>
#include <string_view>

namespace firepoint::tools {

/// How the vehicle takes off, flies and lands; each writes its own mission items.
enum class VehicleType {
    Multirotor,  ///< straight up and down, holds over points
    Quadplane,   ///< vertical take-off and landing on lift motors, on its wings between
    FixedWing,   ///< a runway take-off and a landing on a glide slope
};

/// "multirotor", "quadplane", "fixedwing": the names mission files use.
const char* vehicleTypeName(VehicleType type);

/// The type named `name` exactly as `vehicleTypeName` writes it; empty for any other text.
std::optional<VehicleType> vehicleTypeNamed(std::string_view name);

/// Whether `type` flies on wings between its take-off and its landing: it circles where a
/// multirotor holds, and it needs an approach before it lands.
bool fliesOnWings(VehicleType type);

/// The kind of aircraft a mission is written for.
struct Airframe {
    VehicleType type = VehicleType::Multirotor;
    /// Least radius (metres) of the circles it flies: every loiter's radius is at least this.
    /// 0 for a multirotor, which holds over a point rather than circling it.
    double loiterRadius = 0.0;
};

/// ArduPlane's own loiter radius (`WP_LOITER_RAD`, 60 m by default), which the simulated
/// quadplane keeps.
constexpr double kQuadplaneLoiterRadius = 60.0;
/// The simulated fixed-wing aircraft's loiter radius (`WP_LOITER_RAD` 80 m in ArduPilot's SITL
/// plane parameters).
constexpr double kFixedWingLoiterRadius = 80.0;

/// The airframe of `type` with its default loiter radius.
Airframe defaultAirframe(VehicleType type);

}  // namespace firepoint::tools
