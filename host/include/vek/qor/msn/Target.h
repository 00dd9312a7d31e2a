#pragma once

#include "vek/qor/msn/Entity.h"

namespace vek::qor::msn {

/// What a plan is about: its shape says where it is.
class VEK_MSN_API Target : public Entity {
public:
    explicit Target(const CPLString& name = CPLString(), const Geometry& shape = Geometry());

    /// Height of the work above the target (metres).
    VEK_IN_PLACE qnt::Property& relativeHeight() { return attribute("relativeHeight"); }
    VEK_IN_PLACE qnt::Property relativeHeight() const { return attributeValue("relativeHeight"); }
    /// Turn the vehicle should fly at the target (degrees).
    VEK_IN_PLACE qnt::Property& preTurnAngle() { return attribute("preTurnAngle"); }
    VEK_IN_PLACE qnt::Property preTurnAngle() const { return attributeValue("preTurnAngle"); }
};

}  // namespace vek::qor::msn
