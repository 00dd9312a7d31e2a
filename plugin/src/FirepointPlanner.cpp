/*
 * Connects the planner to the host: registration puts a driver into the registry, and the driver's
 * replan function runs each request on a fresh planner. That planner takes over the caller's
 * context and the target plan before it starts, and the base class's replan does the rest.
 */
#include "vek/qor/msn/FirepointPlanner.h"

#include <memory>

#include "vek/qor/msn/PlannerDriver.h"
#include "vek/qor/msn/PlannerDriverManager.h"

extern "C" void Register_Firepoint() {
    using vek::qor::msn::PlannerDriver;
    using vek::qor::msn::PlannerDriverManager;

    // Makes repeated calls harmless: once a driver of this name is found, no second one is
    // created.
    if (PlannerDriverManager::getInstance().getDriverByName(
            CPLString(vek::qor::msn::kFirepointDriverName)) != nullptr) {
        return;
    }
    auto driver = std::make_unique<PlannerDriver>(CPLString(vek::qor::msn::kFirepointDriverName),
                                                  CPLString());
    driver->description() = vek::qor::msn::kFirepointDriverDescription;
    driver->pfnReplan = vek::qor::msn::FirepointPlanner::StaticReplan;
    // Gives up the unique_ptr's ownership, so the driver outlives this function.
    PlannerDriverManager::getInstance().registerDriver(driver.release());
}

namespace vek::qor::msn {

FirepointPlanner::FirepointPlanner() : Planner() {}

FirepointPlanner::FirepointPlanner(const FirepointPlanner& other) : Planner(other) {}

FirepointPlanner& FirepointPlanner::operator=(const FirepointPlanner& other) {
    Planner::operator=(other);
    return *this;
}

FirepointPlanner::~FirepointPlanner() {}

Planner& FirepointPlanner::replan(Target& target, bool flag,
                                  std::function<int(double, const char*, void*)> callback) {
    return Planner::replan(target, flag, callback);
}

void FirepointPlanner::StaticReplan(Planner& planner, Plan& plan, Target& target, bool flag,
                                    std::function<int(double, const char*, void*)> callback) {
    FirepointPlanner local;
    // Context and result must both be in place before replan, because planNormalRoute reads its
    // origin, destination and vehicle from result().
    local.context = planner.context;
    local.setResult(plan);
    local.replan(target, flag, callback);
}

}  // namespace vek::qor::msn
