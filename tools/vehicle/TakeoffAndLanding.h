#pragma once

namespace firepoint::tools {

/// How steeply (metres down per metre along the ground) a fixed-wing aircraft's landing
/// descends at most: 10 %, about 5.7 degrees, the steepest glide slope ArduPlane's landing
/// guide recommends starting with; steeper slopes leave too little room for the flare.
constexpr double kLandingGlideSlope = 0.10;
/// The pitch (degrees) a fixed-wing take-off climbs at least with, as ArduPlane reads the
/// take-off's param1; 15 degrees is within the simulated plane's pitch limit (25 degrees).
constexpr double kTakeoffMinimumPitchDegrees = 15.0;
/// The deceleration (m/s²) with which a quadplane slows from its cruise to a hover before a
/// vertical landing: ArduPlane's `Q_TRANS_DECEL` default. ArduPlane refuses to arm for a
/// vertical landing whose approach is shorter than three quarters of the stopping distance this
/// gives at its cruise airspeed ("VTOL land too short").
constexpr double kQuadplaneTransitionDeceleration = 2.0;

/// Metres a quadplane needs before its landing point to slow down from `cruise` (m/s) on its
/// wings and circle into the approach: the stopping distance at `kQuadplaneTransitionDeceleration`
/// plus `loiterRadius`, since the approach starts where the circle over its first point is left.
double quadplaneApproachMetres(double cruise, double loiterRadius);

/// ArduPlane's fastest climb and sink on the wings (m/s): `TECS_CLMB_MAX`, `TECS_SINK_MAX`.
constexpr double kWingClimbRate = 5.0;
constexpr double kWingSinkRate = 5.0;
/// A quadplane's last metres of a vertical landing and their speed: ArduPlane's
/// `Q_LAND_FINAL_ALT` and `Q_LAND_FINAL_SPD` defaults.
constexpr double kQuadplaneLandFinalMetres = 6.0;
constexpr double kQuadplaneLandFinalSpeed = 0.5;
/// Seconds from a fixed-wing aircraft's touch-down to its disarm: the flare and the roll-out on
/// the runway, then ArduPlane's `LAND_DISARMDELAY` (20 s) standing.
constexpr double kFixedWingLandedSeconds = 40.0;
/// ArduCopter lands at its descent speed down to `LAND_ALT_LOW` above the ground (10 m by
/// default) and the rest of the way at `LAND_SPEED` (0.5 m/s by default): a landing's last
/// metres are its slowest.
constexpr double kMultirotorLandSlowMetres = 10.0;
constexpr double kMultirotorLandSlowSpeed = 0.5;

}  // namespace firepoint::tools
