#pragma once

#include <limits>

#include "vek/qor/Coordinate.h"
#include "vek/qor/EulerAngles.h"
#include "vek/qor/msn/Entity.h"

namespace vek::qor::msn {

/// A point of a route. Its flight values live in its property map under their accessors'
/// names; a constructor argument left at its default stores nothing.
class VEK_MSN_API Waypoint : public Entity {
public:
    /// `motionType`: how the vehicle passes the point (0 flies through);
    /// `speed`, `climbRate` (m/s; 0 leaves the vehicle's own); `heading` (degrees clockwise
    /// from north; NaN leaves it free); `sequence` (the point's number; -1 when unnumbered).
    Waypoint(double x = std::numeric_limits<double>::quiet_NaN(),
             double y = std::numeric_limits<double>::quiet_NaN(),
             double z = std::numeric_limits<double>::quiet_NaN(), double m = kHostMeasure,
             int motionType = 0, double speed = 0.0, double climbRate = 0.0,
             double heading = std::numeric_limits<double>::quiet_NaN(), int sequence = -1);

    /// As above, with the vehicle's `attitude` at the point (zero leaves it level).
    Waypoint(const Coordinate& position, int motionType = 0, double speed = 0.0,
             double climbRate = 0.0, double heading = std::numeric_limits<double>::quiet_NaN(),
             const EulerAngles& attitude = EulerAngles(), int sequence = -1);

    /// The point whose data `entity` holds, such as a part of a route.
    explicit Waypoint(Entity data);

    VEK_IN_PLACE qnt::Property& motionType() { return attribute("motionType"); }
    VEK_IN_PLACE qnt::Property motionType() const { return attributeValue("motionType"); }
    /// Radius of the orbit flown at the point (metres).
    VEK_IN_PLACE qnt::Property& orbitRadius() { return attribute("orbitRadius"); }
    VEK_IN_PLACE qnt::Property orbitRadius() const { return attributeValue("orbitRadius"); }
    /// Time spent orbiting or holding at the point (seconds).
    VEK_IN_PLACE qnt::Property& orbitTime() { return attribute("orbitTime"); }
    VEK_IN_PLACE qnt::Property orbitTime() const { return attributeValue("orbitTime"); }

protected:
    Waypoint(Kind kind, const Coordinate& position, int motionType);
};

}  // namespace vek::qor::msn
