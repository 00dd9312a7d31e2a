/*
 * Starts with a WGS 84 spheroid and no plan.
 */
#include "vek/qor/msn/PlannerState.h"

namespace vek::qor::msn {

PlannerState::PlannerState() : spheroid(), plan(nullptr) {}

}  // namespace vek::qor::msn
