#pragma once

#include "vek/qor/msn/Entity.h"

namespace vek::qor::msn {

/// A flying vehicle.
class VEK_MSN_API Vehicle : public Entity {
public:
    /// `minTurnAngle` (degrees): the least turn the vehicle flies; 0 for one that turns on
    /// the spot.
    explicit Vehicle(const CPLString& name = CPLString(), double minTurnAngle = 0.0);
    /// The vehicle whose data `data` holds.
    explicit Vehicle(Entity data);

    /// Throws when the stored value is not a number.
    double minTurnAngle() const;
    void setMinTurnAngle(double degrees);
};

}  // namespace vek::qor::msn
