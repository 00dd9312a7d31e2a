/*
 * Turns a target's properties and the plan's end points into the arguments of buildRectAroundFire.
 * Missing loop properties get defaults, while values that cannot be converted throw. Exceptions
 * end here: they become a debug line and an empty route, so a caller sees a failure only as a
 * route without points.
 */
#include <cpl_error.h>

#include <exception>
#include <stdexcept>

#include "LocalTimeStamp.h"
#include "vek/qor/GeometryType.h"
#include "vek/qor/msn/FirepointPlanner.h"

namespace vek::qor::msn {
namespace {

// Keys match byte for byte: "RectWidth" is not "rectWidth".
double doubleOr(const Entity::PropertyMap& properties, const char* key, double fallback) {
    // The fallback covers only a missing key. A value that is present but unreadable throws, and
    // planning fails instead of quietly using the default.
    const auto found = properties.find(CPLString(key));
    return found == properties.end() ? fallback : found->second.getAsDouble();
}

bool booleanOr(const Entity::PropertyMap& properties, const char* key, bool fallback) {
    const auto found = properties.find(CPLString(key));
    return found == properties.end() ? fallback : found->second.getAsBoolean();
}

}  // namespace

std::vector<Waypoint> FirepointPlanner::planNormalRoute(
    Target& target, std::function<int(double, const char*, void*)> /*callback*/) {
    try {
        // Another kind of shape is no failure: the route is empty and nothing is reported.
        if (target.shape().type() != GeometryType::PointZM) return {};

        const Entity::PropertyMap& properties = target.properties();
        const double rectWidth = doubleOr(properties, kRectWidthKey, kDefaultRectWidthMetres);
        const double rectHeight = doubleOr(properties, kRectHeightKey, kDefaultRectHeightMetres);
        const double rectRotateDegrees =
            doubleOr(properties, kRectRotateKey, kDefaultRectRotateDegrees);
        const double relativeHeight = target.relativeHeight().getAsDouble();
        const bool rectClockwise = booleanOr(properties, kRectClockwiseKey, kDefaultRectClockwise);

        Plan& plan = result();
        // Set before the remaining values are read, so the plan carries this route type even when
        // a later step throws.
        plan.assitantRouteType() = kDirectFixedAltRouteType;

        const Plan& planned = plan;
        const Coordinate origin = planned.origination().position();
        const Coordinate destination = planned.destination().position();

        // NaN on either side fails the comparison and takes the vehicle's minimum.
        const double minTurnAngle = planned.performer().mecha().minTurnAngle();
        const double preTurnAngle = target.preTurnAngle().getAsDouble();
        // Takes the larger of the two angles: with a minimum of 15, a wish of 10 gives 15 and a
        // wish of 20 gives 20.
        const double turnAngle = preTurnAngle >= minTurnAngle
                                     ? target.preTurnAngle().getAsDouble()
                                     : planned.performer().mecha().minTurnAngle();

        const std::vector<Coordinate>& vertices = target.shape().vertices();
        // front() on an empty vector is undefined, so this case is turned into an ordinary
        // planning failure.
        if (vertices.empty()) throw std::invalid_argument("the fire point has no vertex");
        const Coordinate fire = vertices.front();

        // Properties hold degrees, the geometry wants radians: 90 becomes about 1.5708.
        const double rectRotate = rectRotateDegrees * 3.141592653589793 / 180.0;

        return buildRectAroundFire(fire, origin, destination, turnAngle, relativeHeight, rectWidth,
                                   rectHeight, rectRotate, rectClockwise);
    } catch (const std::exception& failure) {
        CPLError(CE_Debug, CPLE_None, kFailureLineFormat, localTimeStamp().c_str(), failure.what(),
                 kPlanningFunctionName);
    } catch (...) {
        CPLError(CE_Debug, CPLE_None, kFatalLineFormat, localTimeStamp().c_str(),
                 kPlanningFunctionName);
    }
    return {};
}

}  // namespace vek::qor::msn
