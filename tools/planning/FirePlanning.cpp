/*
 * Turns one fire into a described route with its flight times, or into a refusal with a readable
 * reason. A fire read as a table row is first merged with a mission template; planning then
 * settles its height, checks the loop, runs the planner and describes the route. That route passes
 * through terrain, mission items, circling radii, flight time and endurance in this order, since
 * each step reads what the one before it left. The mission and the message collector are the
 * caller's and are changed on the way. Refusals up to an empty route carry no route; later ones
 * keep it beside the reason.
 */
#include "planning/FirePlanning.h"

#include <cpl_string.h>

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>

#include "flight/FlightTime.h"
#include "route/RouteMission.h"
#include "vek/qor/GeometryType.h"
#include "vek/qor/msn/FirepointDriver.h"
#include "vek/qor/msn/FirepointLoopCheck.h"
#include "vek/qor/msn/Geometry.h"
#include "vek/qor/msn/Planner.h"
#include "vek/qor/qnt/GeoSpheroid.h"

namespace firepoint::tools {
namespace {

namespace msn = vek::qor::msn;

const char* geometryName(GeometryType type) {
    // The thousands of the type code are dropped, so variants of a shape that differ only there
    // share one name: a code of 3003 gives 3, a polygon.
    switch (static_cast<int>(type) % 1000) {
        case 1: return "point";
        case 2: return "line string";
        case 3: return "polygon";
        case 4: return "multi-point";
        case 5: return "multi-line string";
        case 6: return "multi-polygon";
        case 7: return "geometry collection";
        default: return "shape of unknown type";
    }
}

// The planner's failure line without its time stamp: what failed, and where.
std::string failureReason(const std::string& line) {
    // A line without the marker is returned whole, so a failure worded differently still reaches
    // the user.
    const std::size_t marker = line.find(msn::kReasonMarker);
    return marker == std::string::npos ? line
                                       : line.substr(marker + std::char_traits<char>::length(msn::kReasonMarker));
}

// Why the planner answered with no route: its own failure line, or the shape it does not plan.
std::string emptyRouteReason(const GdalMessages& messages, const msn::Target& target) {
    // The planner's own words come first, and of several failures the last is quoted. They belong
    // to this fire because planFire empties the list just before it runs the planner.
    if (!messages.plannerFailures().empty()) {
        return "the planner failed: " + failureReason(messages.plannerFailures().back());
    }
    const msn::Geometry shape = target.shape();
    // Reached only when the planner logged nothing, so the shape is offered as the explanation
    // only if it is not a single point with Z and M.
    if (shape.type() != GeometryType::PointZM) {
        return std::string("the fire is a ") + geometryName(shape.type()) +
               ", not a single point; the planner plans around one fire point";
    }
    return "the planner returned an empty route and reported no failure";
}

std::string numberText(double value) {
    char text[32];
    // %g keeps six significant digits and drops trailing zeros, so 120.0 reads "120" and 0.25
    // stays "0.25".
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Leaves the outcome's route empty, so it suits only the checks made before a route exists; later
// refusals are written into the outcome that already holds one.
PlannedFire refused(PlanningRefusal refusal, std::string problem) {
    PlannedFire outcome;
    outcome.refusal = refusal;
    outcome.problem = std::move(problem);
    return outcome;
}

// Autopilots read a latitude and longitude of exactly 0 as "where the vehicle is now", not as the
// place off the Gulf of Guinea: a mission item there would be flown (or landed) somewhere else.
std::optional<std::string> itemAtZeroZero(const std::vector<MissionItem>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        const MissionItem& item = items[i];
        // Items without a place are passed over, since zeros in their parameters are no position.
        // Both coordinates must be exactly 0: a point on the equator at longitude 10 is fine.
        if (!item.hasPlace || item.params[4] != 0.0 || item.params[5] != 0.0) continue;
        return "mission item " + std::to_string(i + 1) + " (MAVLink command " + std::to_string(item.command) +
               ") lies at exactly latitude 0, longitude 0, which autopilots read as the vehicle's own position; "
               "move the fire, origin or destination off 0, 0";
    }
    return std::nullopt;
}

// The radius a winged aircraft circles each route point at (the mission's, never below the
// airframe's loiter radius), in place of the planner's value, so that every table and file shows
// what is flown.
void showRadiiFlown(const std::vector<MissionItem>& items, PlannedRoute& route) {
    for (const MissionItem& item : items) {
        // A negative index marks an item that belongs to no route point; it is tested before the
        // cast to an unsigned type.
        if (item.routePoint < 0 || static_cast<std::size_t>(item.routePoint) >= route.points.size()) continue;
        if (item.command == mavlink::kNavLoiterTime) {
            // In MAVLink the sign of a loiter radius gives the direction of circling, so only its
            // size is kept. The radius is the third parameter here but the second for a loiter to
            // an altitude.
            route.points[static_cast<std::size_t>(item.routePoint)].orbitRadius = std::fabs(item.params[2]);
        } else if (item.command == mavlink::kNavLoiterToAlt) {
            route.points[static_cast<std::size_t>(item.routePoint)].orbitRadius = std::fabs(item.params[1]);
        }
    }
}

// A loop whose sides' middles lie nearer the fire than the circles flown about them: the aircraft
// then takes each picture from its circle, up to a radius off the point, not from over it.
std::optional<std::string> loopInsideItsCircles(const PlannedRoute& route) {
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    // Starting at infinity with a radius of 0 means that a route with no side picture, or none
    // with a radius, fails the comparison below and yields no note.
    double nearest = std::numeric_limits<double>::infinity();
    double radius = 0.0;
    for (const RoutePoint& point : route.points) {
        if (point.photoType != std::optional<std::string>(msn::kSidePhotoType) || !point.orbitRadius) continue;
        double distance = 0.0;
        wgs84.Inverse(route.fire.latitude, route.fire.longitude, point.place.latitude, point.place.longitude, distance);
        nearest = std::min(nearest, distance);
        radius = std::max(radius, *point.orbitRadius);
    }
    // The smallest distance is held against the largest radius, even if they come from different
    // points. With a side's middle 40 m from the fire and circles of 60 m the note appears and
    // advises sides of 120 m, which put the middles 60 m out; equal values give no note.
    if (!(nearest < radius)) return std::nullopt;
    return "the loop is smaller than the circles the aircraft flies about its points: a side's middle lies " +
           numberText(std::round(nearest)) + " m from the fire, inside the " + numberText(radius) +
           " m radius it circles at, so it takes the pictures from those circles, up to " + numberText(radius) +
           " m off the points and round the fire rather than from over each side; rectWidth and rectHeight of at "
           "least " +
           numberText(2.0 * radius) + " m keep the fire outside them";
}

}  // namespace

// Starts from the template's plan and target and replaces only what the row states, so a value
// absent from the row keeps the template's setting.
FireMission fireMissionFromRow(const MissionFile& missionTemplate, const FireRecord& fire) {
    FireMission mission{missionTemplate.plan, missionTemplate.target, fire.height.has_value()};
    const CPLString name("fire " + fire.id);
    mission.plan.name() = name;
    mission.target.name() = name;
    const vek::qor::qnt::GeoSpheroid spheroid;
    // A row without a height puts the fire at 0 for now; the flag set above tells planFire that
    // this 0 is a placeholder to be replaced before planning.
    mission.target.shape() = msn::Geometry(
        GeometryType::PointZM, {spheroid.fromGeographic(fire.longitude, fire.latitude, fire.height.value_or(0.0))});
    // Attributes that match no loop property, relative height or pre-turn angle are ignored here.
    for (const auto& [key, value] : fire.attributes) {
        for (const char* overridden : msn::kLoopPropertyKeys) {
            if (key == overridden) mission.target.properties()[CPLString(key)] = value;
        }
        if (key == msn::kRelativeHeightKey) mission.target.relativeHeight() = value;
        if (key == msn::kPreTurnAngleKey) mission.target.preTurnAngle() = value;
    }
    return mission;
}

// The fire's target and plan are modified: a missing height is written into the shape and the
// planner stores its route in the plan. The outcome is returned for every refusal handled here,
// not thrown.
PlannedFire planFire(FireMission& fire, const PlanningSetup& setup, GdalMessages& messages) {
    std::vector<Coordinate>& vertices = fire.target.shape().vertices();
    // A stated height counts only when there is no terrain model; with one, the ground height
    // sampled below is used instead.
    if (!fire.fireHeightGiven && setup.terrain == nullptr) {
        if (!setup.statedFireHeight) {
            return refused(PlanningRefusal::NoGroundHeight,
                           "gives no height; give --dem to take the terrain's height or --fire-height to state it");
        }
        for (Coordinate& vertex : vertices) vertex.z = *setup.statedFireHeight;
    }
    // Only a single point can take its height from the terrain. A shape with any other number of
    // vertices goes on unchanged to the checks that follow.
    if (!fire.fireHeightGiven && setup.terrain != nullptr && vertices.size() == 1) {
        const vek::qor::qnt::GeoSpheroid spheroid;
        const vek::qor::qnt::GeoPosition place = spheroid.toGeographic(vertices.front());
        const TerrainSample ground = setup.terrain->sample(place.longitude, place.latitude);
        if (ground.status != TerrainSample::Status::Ok) {
            return refused(PlanningRefusal::NoGroundHeight,
                           std::string("gives no height, and the terrain model has none at its place: ") +
                               describeMissingTerrain(ground.status));
        }
        // The vertices are a reference into the target's shape, so this height is what the loop
        // check and the planner see.
        vertices.front().z = ground.height;
    }
    if (const std::optional<msn::LoopProblem> problem = msn::findLoopProblem(fire.target)) {
        return refused(PlanningRefusal::UnflyableLoop, problem->field + ": " + problem->reason);
    }

    msn::Planner planner;
    // Must come before the planner runs: a failure left over from an earlier fire would otherwise
    // be quoted as the reason for this one.
    messages.clearPlannerFailures();
    // The planner may report progress; planning always goes on.
    setup.replan(planner, fire.plan, fire.target, false, [](double, const char*, void*) { return 1; });
    // The host hands the route out as a copy: one is taken, and read from here on.
    std::vector<msn::Waypoint> waypoints = fire.plan.route().waypoints();
    if (waypoints.empty()) {
        PlannedFire outcome = refused(PlanningRefusal::NoRoute, emptyRouteReason(messages, fire.target));
        // The field at fault is looked up only if the planner reported a failure, and stays empty
        // if no unreadable value is found.
        if (!messages.plannerFailures().empty()) outcome.field = msn::findUnreadableValue(fire.target).value_or("");
        return outcome;
    }

    PlannedFire outcome;
    RouteDescriptionOptions description;
    description.lengths = setup.measureLengths;
    outcome.route = describeRoute(fire.plan, waypoints, fire.target, planner.state->spheroid, description);
    // Checked before any terrain or flight time work, which needs real coordinates to compute
    // with.
    if (const RoutePoint* point = firstPointWithoutFinitePlace(*outcome.route)) {
        outcome.refusal = PlanningRefusal::NoFinitePosition;
        outcome.problem = "point \"" + point->name + "\" of the route has no finite position";
        return outcome;
    }
    // The legs the terrain is checked along are those this aircraft flies.
    outcome.route->speeds = setup.speeds;
    outcome.route->airframe = setup.airframe;
    outcome.route->wind = setup.wind;
    if (setup.terrain != nullptr) {
        TerrainRules rules;
        rules.minClearanceMetres = setup.minClearanceMetres;
        rules.raiseLoop = setup.raiseLoop;
        rules.acceptVoids = setup.acceptVoids;
        rules.heightToleranceMetres = setup.heightToleranceMetres;
        rules.originAirborne = setup.originAirborne;
        TerrainVerdict verdict = makeRouteTerrainSafe(*outcome.route, *setup.terrain, rules);
        outcome.notes = std::move(verdict.notes);
        // A terrain refusal does not return. The steps below still fill in radii and times, so the
        // refused route can be shown complete.
        if (!verdict.safe()) {
            outcome.refusal = PlanningRefusal::TooCloseToTerrain;
            outcome.problem = std::move(verdict.refusal);
            outcome.problemDetails = std::move(verdict.refusalDetails);
        }
    }
    PlannedRoute& route = *outcome.route;
    // Built after the terrain check, so the mission items carry the heights that check left in the
    // route.
    const MissionRequest request = missionRequestFor(route);
    std::vector<MissionItem> items;
    try {
        items = buildMissionItems(request);
    } catch (const std::invalid_argument& error) {
        // If the terrain has already refused the route, that refusal remains the one reported;
        // this later problem only ends the work early. The same holds for the two similar tests
        // below.
        if (!outcome.planned()) return outcome;
        outcome.refusal = PlanningRefusal::NoLanding;
        outcome.problem = std::string("no landing: ") + error.what();
        return outcome;
    }
    if (const std::optional<std::string> zero = itemAtZeroZero(items)) {
        if (!outcome.planned()) return outcome;
        outcome.refusal = PlanningRefusal::PlaceAtZeroZero;
        outcome.problem = *zero;
        return outcome;
    }
    if (fliesOnWings(setup.airframe.type)) {
        // The radii must be written first, because the loop check reads them from the route
        // points. Its finding is only a note and refuses nothing.
        showRadiiFlown(items, route);
        if (std::optional<std::string> note = loopInsideItsCircles(route)) outcome.notes.push_back(std::move(*note));
    }
    FlightTime flight;
    try {
        // Timed from the mission items rather than the planner's points, under the speeds and wind
        // stored in the route earlier. The point count is passed because the arrival times are
        // read back below by route point index.
        flight = estimateFlightTime(items, request.home, flightConditionsOf(route), route.points.size());
    } catch (const UnflyableLegError& error) {
        if (!outcome.planned()) return outcome;
        outcome.refusal = PlanningRefusal::AgainstTheWind;
        outcome.problem = std::string("not flyable: ") + error.what();
        return outcome;
    }
    route.flightSeconds = flight.totalSeconds;
    route.holdSeconds = flight.holdSeconds;
    for (std::size_t i = 0; i < route.points.size(); ++i) route.points[i].arrivalSeconds = flight.arrivalSeconds[i];
    if (setup.enduranceMinutes && outcome.planned()) {
        // The reserve is a percentage of the full endurance: 30 minutes with 20 % kept back leave
        // 30 * 60 * 0.8 = 1440 seconds. A flight of exactly 1440 seconds passes, a longer one is
        // refused. Without a stated endurance, or after a terrain refusal, nothing is compared.
        const double usableSeconds = *setup.enduranceMinutes * 60.0 * (1.0 - setup.reservePercent / 100.0);
        if (flight.totalSeconds > usableSeconds) {
            outcome.refusal = PlanningRefusal::BeyondEndurance;
            outcome.problem = "the mission flies " + durationText(flight.totalSeconds) + ", more than the " +
                              durationText(usableSeconds) + " that " + numberText(*setup.enduranceMinutes) +
                              " min of endurance give with a " + numberText(setup.reservePercent) + " % reserve";
        }
    }
    return outcome;
}

}  // namespace firepoint::tools
