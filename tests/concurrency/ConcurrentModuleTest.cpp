// The same concurrent planning through the loaded module, as a host does it: dlopen, the
// registration function, the registry's record and its entry function, looked up on every call
// from every thread.

#include <dlfcn.h>

#include "ConcurrentMissions.h"
#include "vek/qor/msn/FirepointDriver.h"
#include "vek/qor/msn/PlannerDriver.h"
#include "vek/qor/msn/PlannerDriverManager.h"

namespace firepoint_concurrency {
namespace {

using vek::qor::msn::PlannerDriver;
using vek::qor::msn::PlannerDriverManager;

TEST(ConcurrentModulePlanning, RoutesPlannedThroughTheRegistryOnSeveralThreadsMatch) {
    void* module = dlopen(FIREPOINT_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto* registerFirepoint =
        reinterpret_cast<void (*)()>(dlsym(module, vek::qor::msn::kFirepointRegisterSymbol));
    ASSERT_NE(registerFirepoint, nullptr) << dlerror();
    registerFirepoint();

    const CPLString driverName(vek::qor::msn::kFirepointDriverName);
    ASSERT_NE(PlannerDriverManager::getInstance().getDriverByName(driverName), nullptr);
    const ProgressCallback progress = [](double, const char*, void*) { return 1; };
    planConcurrently(
        [&](Planner& planner, Plan& plan, Target& target) {
            PlannerDriver* driver = PlannerDriverManager::getInstance().getDriverByName(driverName);
            ASSERT_NE(driver, nullptr);
            ASSERT_NE(driver->pfnReplan, nullptr);
            driver->pfnReplan(planner, plan, target, false, progress);
        },
        planningThreads(), 25);
    // The module stays loaded: the registry holds its record and entry function to the end.
}

}  // namespace
}  // namespace firepoint_concurrency
