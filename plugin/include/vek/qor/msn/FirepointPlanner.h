#pragma once

#include <functional>
#include <vector>

#include "vek/qor/Coordinate.h"
#include "vek/qor/msn/FirepointDriver.h"
#include "vek/qor/msn/Plan.h"
#include "vek/qor/msn/Planner.h"
#include "vek/qor/msn/Target.h"
#include "vek/qor/msn/Waypoint.h"

#define FIREPOINT_API __attribute__((visibility("default")))

/// Registers the "Firepoint" driver with the host's registry, once.
extern "C" FIREPOINT_API void Register_Firepoint();

namespace vek::qor::msn {

/// Plans the photographic flight around a single fire point: a pre-point 50 m outside a
/// rectangle centred on the fire, the point over the fire, a closed loop of eight points on
/// the rectangle entered from the side that makes the whole trip shortest, and a closing point.
class FIREPOINT_API FirepointPlanner : public Planner {
public:
    FirepointPlanner();
    FirepointPlanner(const FirepointPlanner& other);
    FirepointPlanner& operator=(const FirepointPlanner& other);
    ~FirepointPlanner() override;

    /// The host's replanning, reached through this planner.
    Planner& replan(Target& target, bool flag,
                    std::function<int(double, const char*, void*)> callback) override;

    /// The driver's entry: plans `plan` for `target` on a planner of its own that carries
    /// `planner`'s context.
    static void StaticReplan(Planner& planner, Plan& plan, Target& target, bool flag,
                             std::function<int(double, const char*, void*)> callback);

protected:
    /// The route for a fire-point target, or an empty one when the target is not a single
    /// point or planning fails (then a time-stamped line goes to GDAL's error handler).
    std::vector<Waypoint> planNormalRoute(
        Target& target, std::function<int(double, const char*, void*)> callback) override;

    /// The eleven-point route around `fire`.
    ///
    /// `turnAngle` becomes the orbit radius of the side middles and the closing point;
    /// `relativeHeight` (metres) lifts the loop above the fire; `rectWidth` (west-east) and
    /// `rectHeight` (south-north) are the rectangle's size in metres; `rectRotate` (radians)
    /// turns the finished route about the fire counter-clockwise on the grid. No argument is
    /// checked: zero, negative and NaN values go into the geometry as they are.
    std::vector<Waypoint> buildRectAroundFire(const Coordinate& fire, const Coordinate& origin,
                                              const Coordinate& destination, double turnAngle,
                                              double relativeHeight, double rectWidth,
                                              double rectHeight, double rectRotate,
                                              bool rectClockwise);
};

}  // namespace vek::qor::msn
