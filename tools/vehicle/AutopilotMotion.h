#pragma once

namespace firepoint::tools {

// How the autopilots fly a mission between the items' places, as the flight time follows it.
// ArduPilot's defaults where a parameter says it; otherwise measured in the simulator kit
// (../shared/sitl, ArduCopter and ArduPlane 4.7 SITL) on the four-fire sorties of
// tests/sitl/missions, rounded to the side that makes the time longer.

/// A multirotor's horizontal acceleration and jerk between stops: ArduCopter's `WPNAV_ACCEL`
/// (2.5 m/s²) and `WPNAV_JERK` (1 m/s³) defaults. Its S-curve takes v/a + a/j seconds to stop
/// from v, half of them more than cruising the same way (3.25 s from 10 m/s, as flown).
constexpr double kMultirotorAcceleration = 2.5;
constexpr double kMultirotorJerk = 1.0;
/// A multirotor stops at every hold, before its landing, and at a waypoint where its course
/// turns by more than this (degrees): ArduCopter's S-curves round a gentle bend at speed, but
/// slow to a near stop at the loop's square corners. Taken as a stop, such a corner costs the
/// estimate 1-3 s more than flown.
constexpr double kMultirotorCornerStopDegrees = 45.0;
/// Seconds a multirotor's take-off takes beyond its climb at the climb rate: the motors' spool-up
/// and the vertical acceleration at both ends (54.3 s flown for a climb of 120 m at 2.5 m/s).
constexpr double kMultirotorTakeoffSeconds = 4.0;
/// Seconds from a multirotor's touch-down to its disarm, and its vertical slowing at both ends of
/// the descent (98.3 s flown from over the base down 120 m, 93.3 s at the landing speeds).
constexpr double kMultirotorLandedSeconds = 5.5;
/// Seconds a quadplane's vertical take-off takes beyond its climb (49.5 s flown for 120 m at
/// 2.5 m/s).
constexpr double kQuadplaneTakeoffSeconds = 2.0;
/// Seconds a quadplane's vertical landing takes beyond slowing down at `Q_TRANS_DECEL` and the
/// descent at its rates: the hover onto the point ("VTOL position2"), the land detector and the
/// disarm (116.8 s flown from its approach point 216 m out and 120 m up, 102.9 s at the rates).
constexpr double kQuadplaneLandedSeconds = 15.0;
/// Seconds a winged aircraft's arrival at a hold differs from flying to its centre: it starts
/// holding on reaching its circle and leaves it wherever the hold ends, turning to its next
/// point. The simulated plane (80 m circles at 22 m/s) gains 6.8 s a hold on the loop's short
/// legs; the quadplane (60 m at 25 m/s, its turns slower on the lift motors' help) loses 2 s.
constexpr double kFixedWingHoldArrivalSeconds = -4.0;
constexpr double kQuadplaneHoldArrivalSeconds = 3.0;
/// The least speed (m/s) over the ground at which a leg counts as flown: an aircraft that makes
/// less against the wind cannot fly it.
constexpr double kLeastGroundSpeed = 1.0;

}  // namespace firepoint::tools
