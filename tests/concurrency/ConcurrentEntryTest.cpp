// Many routes planned at once, each through the driver's entry on a planner of its own.

#include "ConcurrentMissions.h"
#include "vek/qor/msn/FirepointPlanner.h"

namespace firepoint_concurrency {
namespace {

using vek::qor::msn::FirepointPlanner;

TEST(ConcurrentPlanning, RoutesPlannedOnSeveralThreadsMatchThosePlannedAlone) {
    const ProgressCallback progress = [](double, const char*, void*) { return 1; };
    planConcurrently(
        [&](Planner& planner, Plan& plan, Target& target) {
            FirepointPlanner::StaticReplan(planner, plan, target, false, progress);
        },
        planningThreads(), 25);
}

}  // namespace
}  // namespace firepoint_concurrency
