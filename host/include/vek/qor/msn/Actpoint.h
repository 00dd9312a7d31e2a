#pragma once

#include <limits>

#include "vek/qor/Coordinate.h"
#include "vek/qor/EulerAngles.h"
#include "vek/qor/msn/Waypoint.h"

namespace vek::qor::msn {

/// A waypoint where the payload acts, such as taking a picture.
class VEK_MSN_API Actpoint : public Waypoint {
public:
    /// `motionType` as for a waypoint; `action`: the payload's action code (0 none);
    /// `gimbal`: the payload's attitude (zero points it along the vehicle); `sequence`: the
    /// point's number (-1 unnumbered); `aimPoint`: where the payload looks (unset: nowhere
    /// in particular).
    Actpoint(double x = std::numeric_limits<double>::quiet_NaN(),
             double y = std::numeric_limits<double>::quiet_NaN(),
             double z = std::numeric_limits<double>::quiet_NaN(), double m = kHostMeasure,
             int motionType = 0, int action = 0, const EulerAngles& gimbal = EulerAngles(),
             int sequence = -1, const Coordinate& aimPoint = kUnsetCoordinate);

    Actpoint(const Coordinate& position, int motionType = 0, int action = 0,
             const EulerAngles& gimbal = EulerAngles(), int sequence = -1,
             const Coordinate& aimPoint = kUnsetCoordinate);
};

}  // namespace vek::qor::msn
