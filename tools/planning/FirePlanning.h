#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fires/FireList.h"
#include "messages/GdalMessages.h"
#include "mission/MissionFile.h"
#include "planning/RouteTerrain.h"
#include "planning/TerrainSafety.h"
#include "route/PlannedRoute.h"
#include "terrain/TerrainModel.h"
#include "vek/qor/msn/Plan.h"
#include "vek/qor/msn/PlannerDriver.h"
#include "vek/qor/msn/Target.h"

namespace firepoint::tools {

/// One fire as a planner driver's entry takes it: the plan (origination, destination, vehicle)
/// and the target (the fire's shape, heights, properties).
struct FireMission {
    vek::qor::msn::Plan plan;
    vek::qor::msn::Target target;
    /// Whether the fire's shape carries its height; without one it stands on the terrain.
    bool fireHeightGiven = true;
};

/// The mission of one fire of a list: copies of the template's plan and target, named after the
/// fire, with the fire's position (height 0 until the terrain gives one when the row has none)
/// and the target values its attributes override: "rectWidth", "rectHeight", "rectRotate",
/// "rectClockwise" in the property map, "relativeHeight" and "preTurnAngle" through the target's
/// accessors. Throws `std::domain_error` for a position the grid cannot hold.
FireMission fireMissionFromRow(const MissionFile& missionTemplate, const FireRecord& fire);

/// The part of a battery's endurance a mission may not use, unless the user says otherwise.
constexpr double kDefaultReservePercent = 20.0;

/// Where fires are planned: through which driver entry, against which terrain.
struct PlanningSetup {
    vek::qor::msn::PlannerDriver::ReplanFunction replan = nullptr;
    /// Heights for fires without one, and every point's clearance; null for none.
    const TerrainModel* terrain = nullptr;
    /// The ground height (metres) the user states for fires given without one, when there is no
    /// terrain. Without either such a fire is not planned: no height is invented.
    std::optional<double> statedFireHeight;
    /// Metres the flight keeps above the terrain on every leg (see `makeRouteTerrainSafe`).
    double minClearanceMetres = kDefaultMinClearanceMetres;
    /// The vehicle's speeds, for its mission and its flight time.
    FlightSpeeds speeds;
    /// The kind of aircraft the mission is written for.
    Airframe airframe;
    /// The steady wind the mission is timed in, and a winged aircraft lands into.
    Wind wind;
    /// Minutes of flight on a full battery, when known; a mission that needs more than this
    /// less the reserve is not flown.
    std::optional<double> enduranceMinutes;
    /// Percent of the endurance kept in reserve.
    double reservePercent = kDefaultReservePercent;
    /// Whether a route that does not clear the terrain is lifted as a whole rather than refused.
    bool raiseLoop = false;
    /// Whether legs and circles over voids in the terrain (no-data cells inside its coverage) are
    /// flown as planned rather than refused.
    bool acceptVoids = false;
    /// Metres a stated fire, origin or destination height may lie from the terrain under it.
    double heightToleranceMetres = kDefaultHeightToleranceMetres;
    /// Whether the origin is a point the aircraft already flies over (a fire's closing point in a
    /// sortie) rather than its ground.
    bool originAirborne = false;
    /// Whether the route's lengths are measured (see `RouteDescriptionOptions`).
    bool measureLengths = true;
};

/// What stopped a fire from getting a route to fly.
enum class PlanningRefusal {
    None,
    NoGroundHeight,     ///< the fire gives no height, and neither the terrain nor the user does
    UnflyableLoop,      ///< the loop's sizes or the fire's place make no loop to fly
    NoRoute,            ///< the planner returned no route
    NoFinitePosition,   ///< the planner's route has a point without a finite position
    BeyondEndurance,    ///< the mission flies longer than the battery allows, reserve kept
    TooCloseToTerrain,  ///< the route's points or legs do not clear the terrain by the minimum
    NoLanding,          ///< the aircraft cannot land at the destination from the route
    PlaceAtZeroZero,    ///< a mission item lies at exactly 0, 0, which autopilots read as "here"
    AgainstTheWind,     ///< a leg of the mission cannot be flown against the wind
};

/// The outcome of planning one fire.
struct PlannedFire {
    PlanningRefusal refusal = PlanningRefusal::None;
    /// Why there is no route, without the fire's name: "the planner failed: ...".
    std::string problem;
    /// The target value the planner failed on ("rectWidth", "relativeHeight", ...), when it
    /// failed on one.
    std::string field;
    /// Lines that back the problem up: the points and legs too close to the terrain.
    std::vector<std::string> problemDetails;
    /// The planned route; also kept when its positions are not finite or it is too close to the
    /// terrain, so that it can be shown.
    std::optional<PlannedRoute> route;
    /// What needs a look against the terrain (legs below the minimum clearance and what the
    /// mission does instead, the route's lift, points and legs without terrain heights); one line
    /// each.
    std::vector<std::string> notes;

    bool planned() const noexcept { return refusal == PlanningRefusal::None; }
};

/// Plans `fire` as the host does: the fire takes the terrain's (or else the stated) height when
/// it has none of its own, its loop is checked, the driver entry plans into `fire.plan` on a planner of its own,
/// and the route is described, made to clear the terrain on every leg (or refused), its flight
/// time estimated from the mission that flies it and checked against the endurance. `messages` is the calling
/// thread's GDAL message sink; the planner's failure line becomes the outcome's `problem`.
PlannedFire planFire(FireMission& fire, const PlanningSetup& setup, GdalMessages& messages);

}  // namespace firepoint::tools
