#pragma once

#include <cstddef>

namespace vek::qor::msn {

/// The name under which the fire-point planner is registered, and its display text.
constexpr char kFirepointDriverName[] = "Firepoint";
constexpr char kFirepointDriverDescription[] = "Firepoint Planner";

/// The module's registration function, as the host looks it up.
constexpr char kFirepointRegisterSymbol[] = "Register_Firepoint";

/// The route type the planner marks its plans with.
constexpr char kDirectFixedAltRouteType[] = "DirectFixedAlt";

/// The target properties the planner reads, matched byte for byte ("RectWidth" is not one).
constexpr char kRectWidthKey[] = "rectWidth";          ///< metres, west-east
constexpr char kRectHeightKey[] = "rectHeight";        ///< metres, south-north
constexpr char kRectRotateKey[] = "rectRotate";        ///< degrees, counter-clockwise on the grid
constexpr char kRectClockwiseKey[] = "rectClockwise";  ///< the loop's sense
constexpr const char* kLoopPropertyKeys[] = {kRectWidthKey, kRectHeightKey, kRectRotateKey,
                                             kRectClockwiseKey};

/// The target attributes the planner reads through their accessors; the host keeps them in the
/// target's property map under these names.
constexpr char kRelativeHeightKey[] = "relativeHeight";  ///< metres above the fire
constexpr char kPreTurnAngleKey[] = "preTurnAngle";

/// What the planner takes for a loop property the target does not have.
constexpr double kDefaultRectWidthMetres = 120.0;
constexpr double kDefaultRectHeightMetres = 80.0;
constexpr double kDefaultRectRotateDegrees = 0.0;
constexpr bool kDefaultRectClockwise = true;

/// How far beyond the side of the rectangle the pre-point lies (metres).
constexpr double kPrePointOffsetMetres = 50.0;

/// The route's shape: the pre-point, the point over the fire, the eight loop points, then the
/// closing point back at the first loop point.
constexpr std::size_t kLoopStart = 2;
constexpr std::size_t kLoopPoints = 8;
constexpr std::size_t kRoutePoints = kLoopStart + kLoopPoints + 1;

/// The values the planner writes on its points.
constexpr char kMotionTypeKey[] = "motionType";
constexpr char kOrbitRadiusKey[] = "orbitRadius";  ///< metres
constexpr char kOrbitTimeKey[] = "orbitTime";      ///< seconds
constexpr char kPhotoTypeKey[] = "photoType";
constexpr int kLoopMotionType = 32;
constexpr int kCornerMotionType = 128;
constexpr int kFireOrbitSeconds = 3;
constexpr int kSideOrbitSeconds = 10;
constexpr int kClosingOrbitSeconds = 1200;
constexpr char kFirePhotoType[] = "VL";     ///< visible
constexpr char kSidePhotoType[] = "VL;IR";  ///< visible and infrared

/// The route's point names.
constexpr char kPrePointName[] = "preCor";
constexpr char kFirePointName[] = "fireCor";
constexpr char kClosingPointSuffix[] = "_End";

/// A failure while planning becomes one debug line through GDAL's error reporting, in these
/// formats: local time stamp, the reason (or nothing for an unknown exception), the function.
constexpr char kPlanningFunctionName[] = "vek::qor::msn::FirepointPlanner::planNormalRoute";
constexpr char kFailureLineFormat[] = "%s [Failure] -> %s in %s";
constexpr char kFatalLineFormat[] = "%s [Fatal] -> Unknown exception in %s";
constexpr char kFailureLineTimeFormat[] = "%Y/%m/%d %H:%M:%S";
/// What marks a failure line, and what comes before its reason.
constexpr char kFailureMarker[] = " [Failure] -> ";
constexpr char kFatalMarker[] = " [Fatal] -> ";
constexpr char kReasonMarker[] = "-> ";

}  // namespace vek::qor::msn
