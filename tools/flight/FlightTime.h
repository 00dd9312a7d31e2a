#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "mavlink/MavlinkMission.h"

namespace firepoint::tools {

/// How long a mission flies, estimated from its items.
struct FlightTime {
    /// Seconds from the take-off to the landing on the ground.
    double totalSeconds = 0.0;
    /// Seconds spent holding over points (loiter times), part of the total.
    double holdSeconds = 0.0;
    /// For each route point, the seconds from the take-off until the vehicle reaches it.
    std::vector<double> arrivalSeconds;
};

/// The flight time of `items` (as `buildMissionItems` lays them out) at `speeds`.
///
/// The vehicle starts on the ground at `home`. The take-off climbs straight up at the climb
/// rate and the landing descends straight down at the descent rate, its last 10 m at
/// ArduCopter's landing speed of 0.5 m/s; every leg between two
/// positions takes the longer of its geodesic length (WGS 84) at the cruise speed and its height
/// change at the climb or descent rate; every loiter adds its time. A speed change item changes
/// the cruise speed from there on. Acceleration, turns and wind are left out, so the estimate
/// is the least time the mission can take at these speeds. `routePoints` is the number of the
/// route's points, whose arrival times are returned.
///
/// A winged aircraft (`type`) climbs and sinks on its wings at ArduPlane's default rates
/// (`kWingClimbRate`, `kWingSinkRate`) between its take-off and its landing; a quadplane's
/// vertical take-off and landing go at its own climb and descent rates, the landing after
/// slowing down to a hover at `kQuadplaneTransitionDeceleration` and with its last
/// `kQuadplaneLandFinalMetres` at `kQuadplaneLandFinalSpeed`; a fixed-wing aircraft takes off
/// climbing at its climb rate and lands along its glide at the cruise speed, then rolls out and
/// stands for `kFixedWingLandedSeconds` before it disarms.
FlightTime estimateFlightTime(const std::vector<MissionItem>& items, const MissionPlace& home,
                              const FlightSpeeds& speeds, std::size_t routePoints,
                              VehicleType type = VehicleType::Multirotor);

/// `seconds` as a crew reads a flight time, to the second: "44 min 17 s", "1 h 02 min 05 s".
std::string durationText(double seconds);

}  // namespace firepoint::tools
