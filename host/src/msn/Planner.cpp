/*
 * Drives planning and keeps its outcome. The replan method gets waypoints from planNormalRoute,
 * optionally passes them through doFollowTerrain, and puts them into the plan that setResult
 * installed; saveRouteJSONFile writes that same plan's route. The route-making steps defined here
 * only throw std::logic_error.
 */
#include "vek/qor/msn/Planner.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "RouteGeoJson.h"

namespace vek::qor::msn {
namespace {

// Being noreturn, it lets the functions below that have a return type end without a return
// statement.
[[noreturn]] void notProvided(const char* operation) {
    throw std::logic_error(std::string(operation) + " is not provided by this host");
}

}  // namespace

// The new state holds no plan, so both result() overloads throw until setResult is called.
Planner::Planner() : context(nullptr), state(std::make_shared<PlannerState>()) {}

Plan Planner::result() const {
    if (!state || !state->plan) throw std::logic_error("no plan installed: call setResult first");
    // Returns a copy; the non-const overload refers to the installed plan itself.
    return *state->plan;
}

Plan& Planner::result() {
    if (!state || !state->plan) throw std::logic_error("no plan installed: call setResult first");
    return *state->plan;
}

// Only the address is kept, so the plan must outlive its use by this planner. It must not be an
// object defined const, because replan writes through the pointer.
void Planner::setResult(const Plan& plan) {
    // The planner plans into the caller's plan itself; see the declaration.
    state->plan = const_cast<Plan*>(&plan);
}

Planner& Planner::replan(Target& target, bool followTerrain, ProgressCallback callback) {
    std::vector<Waypoint> waypoints = planNormalRoute(target, std::move(callback));
    if (followTerrain) {
        // The step takes and returns a whole Route, so the waypoints are wrapped for the call and
        // unpacked again after it.
        Route route = doFollowTerrain(Route(std::move(waypoints)), 0.0, 0, 0, 0.0);
        waypoints = route.waypoints();
    }
    // Installing comes last, so an exception in the steps above leaves the plan with its former
    // route. A missing plan is noticed only here, after the planning work.
    result().setRoute(std::move(waypoints));
    return *this;
}

Route Planner::doFollowTerrain(const Route&, double, int, int, double) {
    notProvided("terrain following");
}
Route Planner::doRotorFollowTerrain(const Route&, double, int, int, double) {
    notProvided("rotorcraft terrain following");
}
Route Planner::doFollowLine(const Route&, double, int, int, double) {
    notProvided("line following");
}
Route Planner::doRotorFollowLine(const Route&, double, int, int, double) {
    notProvided("rotorcraft line following");
}
Route Planner::doMonitoringFollowTerrain(const Route&, double, int, int, double) {
    notProvided("monitoring terrain following");
}
void Planner::switchEnterPointByIndex(int) {
    notProvided("switching the entry point");
}

void Planner::saveRouteJSONFile(const CPLString& path) {
    // With no plan installed, result() throws before a file is touched. The spheroid turns the
    // waypoints' grid positions into degrees.
    writeRouteGeoJson(result().route(), state->spheroid, path);
}

std::vector<Waypoint> Planner::planNormalRoute(Target&, ProgressCallback) {
    notProvided("planning without a planner driver");
}
std::vector<Waypoint> Planner::planFeederRoute(const std::pair<Coordinate, Coordinate>&,
                                               const std::pair<Coordinate, Coordinate>&) {
    notProvided("feeder routes");
}
std::vector<Waypoint> Planner::planCornerRoute(const std::pair<Coordinate, Coordinate>&,
                                               const std::pair<Coordinate, Coordinate>&, bool,
                                               double) {
    notProvided("corner routes");
}
std::vector<Waypoint> Planner::planFollowRoute(const Geometry&, double, int, int, bool, bool) {
    notProvided("follow routes");
}

}  // namespace vek::qor::msn
