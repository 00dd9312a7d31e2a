#pragma once

#include "vek/qor/Export.h"
#include "vek/qor/qnt/GeoSpheroid.h"
#include "vek/qor/qnt/NonCopyable.h"

namespace vek::qor::msn {

class Plan;

/// The working state that copies of a planner share.
class VEK_MSN_API PlannerState : public qnt::NonCopyable {
public:
    PlannerState();

    /// The geodesy on which routes are computed.
    qnt::GeoSpheroid spheroid;

    /// The plan installed with `Planner::setResult`, or null. The planner works on that plan
    /// itself, not on a copy, so that its caller sees the route planned into it.
    Plan* plan;
};

}  // namespace vek::qor::msn
