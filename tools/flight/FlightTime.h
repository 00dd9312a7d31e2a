#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "mavlink/MavlinkMission.h"
#include "vehicle/FlightConditions.h"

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

/// A leg the aircraft cannot fly against the wind; the message names the leg, its course, the
/// wind and the speed the aircraft makes.
class UnflyableLegError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The flight time of `items` (as `buildMissionItems` lays them out) flown from the ground at
/// `home` in `flight`'s conditions, following how the autopilot flies them
/// (vehicle/AutopilotMotion.h, vehicle/TakeoffAndLanding.h):
///
/// - Every leg is timed at its ground speed: a multirotor's cruise is a ground speed that it
///   holds while the air speed this needs is at most its `maxSpeed`, and slower where it is not;
///   a winged aircraft flies its cruise (at most `maxSpeed`) through the air, and the wind adds
///   to or takes from it along the leg's course. A leg climbs or descends no faster than the
///   vehicle's rates (a winged aircraft's on its wings: `kWingClimbRate`, `kWingSinkRate`).
/// - A multirotor accelerates and decelerates on ArduCopter's S-curve
///   (`kMultirotorAcceleration`, `kMultirotorJerk`) into every place it stops: every hold, the
///   point before its landing, every corner sharper than `kMultirotorCornerStopDegrees`.
/// - A fixed-wing aircraft reaches a hold on its circle, its radius early, and settles onto it
///   (`kFixedWingHoldCaptureSeconds`, `kFixedWingHoldCaptureFromInsideSeconds`,
///   `kFixedWingStraightHoldCaptureSeconds`); a waypoint right after a hold counts as reached
///   within `kFixedWingWaypointRadius` of the circle it leaves. Where its navigation looks
///   further ahead than a circle's radius at the ground speed it comes at the circle with
///   (`kFixedWingNavigationPeriodSeconds`, `kFixedWingNavigationDamping`), it flies the circle
///   once more in the wind: after a turn sharper than `kFixedWingSharpTurnDegrees`, from an
///   overlapping circle or off a leg long enough to straighten out. A quadplane flies to a hold's
///   centre and `kQuadplaneHoldArrivalSeconds`.
/// - Take-offs: a multirotor's climb and `kMultirotorTakeoffSeconds`, a quadplane's vertical
///   climb and `kQuadplaneTakeoffSeconds`, a fixed-wing aircraft's climb at its climb rate.
/// - Landings: a multirotor descends at its descent rate, its last `kMultirotorLandSlowMetres`
///   at `kMultirotorLandSlowSpeed`, then `kMultirotorLandedSeconds`; a quadplane flies to over the
///   point slowing at `kQuadplaneTransitionDeceleration`, descends, its last
///   `kQuadplaneLandFinalMetres` at `kQuadplaneLandFinalSpeed`, then `kQuadplaneLandedSeconds`; a
///   fixed-wing aircraft glides at its ground speed, then `kFixedWingLandedSeconds`.
/// - Every hold adds its time; a speed change item changes the cruise from there on.
///
/// `routePoints` is the number of the route's points, whose arrival times are returned. Throws
/// `UnflyableLegError` when a leg's ground speed against the wind is below `kLeastGroundSpeed`,
/// or a fixed-wing aircraft's circle cannot be held in the wind.
FlightTime estimateFlightTime(const std::vector<MissionItem>& items, const MissionPlace& home,
                              const FlightConditions& flight, std::size_t routePoints);

/// Seconds for a leg of `metres` over the ground on `course` (degrees from north) that rises by
/// `rise` metres (negative: descends), as the flight time counts a leg from one fire's closing
/// point to the next fire's first point: a climb on the spot first when it rises, then the leg
/// at its ground speed (a multirotor's from a stop to a stop), no faster than its descent when
/// it descends. Throws `UnflyableLegError` as `estimateFlightTime` does.
double legFlightSeconds(double metres, double course, double rise, const FlightConditions& flight);

/// The cruise a vehicle really holds: the mission's, at most its `maxSpeed`.
double heldCruise(const FlightSpeeds& speeds);

/// `seconds` as a crew reads a flight time, to the second: "44 min 17 s", "1 h 02 min 05 s".
std::string durationText(double seconds);

}  // namespace firepoint::tools
