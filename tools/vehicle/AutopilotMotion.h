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
/// A fixed-wing aircraft starts a hold once it is on the hold's circle (ArduPlane's loiter timer
/// waits for the loiter target to be reached), so it reaches a hold its radius early, and then
/// takes these seconds to settle onto the circle, fitted on the simulated plane's (80 m circles
/// at 22 m/s) loops of 120 x 80 m, 200 x 200 m and 400 x 300 m: from the circle of the hold just
/// left, 1.5 s; off a straight leg (after a waypoint's turn, or a transit), 6 s; from inside the
/// circle (a loop smaller than its circles), where it must swing out onto it, 22 s (17.5-23.7 s
/// flown).
constexpr double kFixedWingHoldCaptureSeconds = 1.5;
constexpr double kFixedWingStraightHoldCaptureSeconds = 6.0;
constexpr double kFixedWingHoldCaptureFromInsideSeconds = 22.0;
/// How near a fixed-wing aircraft must come to a waypoint for it to count as reached: the
/// simulated plane's `WP_RADIUS`. Leaving a hold, it is on its circle and turns for the
/// waypoint's acceptance circle at once.
constexpr double kFixedWingWaypointRadius = 50.0;
/// ArduPlane's L1 navigation (the simulated plane's `NAVL1_PERIOD` of 15 s, the `NAVL1_DAMPING`
/// default of 0.75) looks ahead period · damping / π seconds of its ground speed. Where that
/// distance is longer than a circle's radius, the aircraft cannot turn onto the circle from a
/// straight leg it has just turned onto: it overshoots and comes round once more before its
/// hold begins. Measured in a 12 m/s wind (22 m/s air speed, 80 m circles, look-ahead 122 m at
/// 34 m/s over the ground, 79 m in still air): every hold entered downwind after a waypoint's
/// turn of 90° at 34 m/s, and those 200 m on at 28.8 m/s, were reached 26-42 s late, one
/// circle in that wind (30 s); after turns of 15-73° they were reached on time; a hold 150 m
/// from the last (their circles overlap) was reached a circle late in 3 of 4 such arrivals.
constexpr double kFixedWingNavigationPeriodSeconds = 15.0;
constexpr double kFixedWingNavigationDamping = 0.75;
/// The least turn (degrees) at a waypoint after which a fixed-wing aircraft counts as arriving
/// at the next circle off a fresh straight leg: the sharpest turn measured still to capture was
/// 73°, the gentlest to overshoot 90°; between them it is taken as overshooting, which gives the
/// longer time.
constexpr double kFixedWingSharpTurnDegrees = 75.0;
/// The wind (m/s) across the leg into the circle's turn (to the right of a clockwise circle's
/// leg) that drifts a fixed-wing aircraft onto its circle after such a turn instead of past it:
/// in a 12 m/s wind from 45°, 135°, 225° and 315° (12 · sin 45° = 8.5 m/s across, 28.8 m/s over
/// the ground) all 16 arrivals with the wind across into the turn captured; of the 11 with it out
/// of the turn, 10 overshot. Less across the leg (a tailwind) is taken as overshooting, as the
/// straight tailwinds measured did.
constexpr double kFixedWingCaptureCrosswind = 8.4;
/// Seconds a quadplane's arrival at a hold takes beyond flying to its centre: its 60 m circles
/// at 25 m/s are at the edge of what it can turn, and settling onto one takes about as long as
/// the radius saves and this more (fitted on the four-fire sortie's 24 holds and the examples'
/// loops, whose totals it brings within 0.4-5 % of flown).
constexpr double kQuadplaneHoldArrivalSeconds = 3.0;
/// The least speed (m/s) over the ground at which a leg counts as flown: an aircraft that makes
/// less against the wind cannot fly it.
constexpr double kLeastGroundSpeed = 1.0;

}  // namespace firepoint::tools
