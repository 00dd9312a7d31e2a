#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mavlink/MavlinkMission.h"
#include "route/MeasuredLeg.h"
#include "vek/qor/msn/Plan.h"
#include "vek/qor/msn/Target.h"
#include "vek/qor/msn/Waypoint.h"
#include "vek/qor/qnt/GeoPosition.h"
#include "vek/qor/qnt/GeoSpheroid.h"

namespace firepoint::tools {

/// Places in routes are the host's geographic positions; the tools keep longitudes in
/// [-180, 180].
using vek::qor::qnt::GeoPosition;

/// Geodesic lengths of a route, as a person reads them beside it.
struct RouteLengths {
    /// Metres from the origin through every point to the destination.
    double flightMetres;
    /// Metres of the origin and of the destination from the fire.
    double originDistanceMetres;
    double destinationDistanceMetres;
};

/// One point of a planned route with the values a flight crew reads. Values the planner did
/// not set are empty.
struct RoutePoint {
    int index;
    std::string name;
    std::string kind;  // "Waypoint" or "Actpoint"
    GeoPosition place;
    std::optional<long long> motionType;
    std::optional<double> orbitRadius;   // metres
    std::optional<long long> orbitTime;  // seconds
    std::optional<std::string> photoType;
    /// Height above the terrain (metres), when the route was measured against a terrain model
    /// that has a height here.
    std::optional<double> clearance;
    /// Seconds from the take-off until the vehicle reaches the point, when the flight was
    /// estimated.
    std::optional<double> arrivalSeconds;
};

/// A planned route as the tools print, export and draw it: plain values only, no host
/// objects, so that every writer works from the same record.
struct PlannedRoute {
    std::string missionName;  // the name of the mission file's plan
    GeoPosition fire;
    GeoPosition origin;
    GeoPosition destination;
    std::vector<RoutePoint> points;
    std::string entry;      // name of the loop's first point, empty without a loop
    std::string direction;  // "clockwise", "counter-clockwise" or "undetermined"
    /// Empty unless asked for (`RouteDescriptionOptions::lengths`).
    std::optional<RouteLengths> lengths;
    /// Whether the points were measured against a terrain model (their `clearance` is then
    /// empty only where the model has no height).
    bool measuredAgainstTerrain = false;
    /// The vehicle's speeds, which its mission sets and its flight time assumes.
    FlightSpeeds speeds;
    /// The kind of aircraft that flies it.
    Airframe airframe;
    /// The wind it is planned and timed in.
    Wind wind;
    /// Seconds from the take-off to the landing, and the part of them spent holding over
    /// points, when the flight was estimated.
    std::optional<double> flightSeconds;
    double holdSeconds = 0.0;
    /// Every leg a MAVLink mission of the route flies, in flight order, measured against the
    /// terrain; empty when there was none.
    std::vector<MeasuredLeg> legs;
    /// Altitudes (metres above mean sea level) at which the mission flies the transit and the
    /// arrival level instead of straight, because the straight legs would come too close to the
    /// terrain (see `MissionRequest`).
    std::optional<double> transitAltitude;
    std::optional<double> arrivalAltitude;
    /// Metres by which every route point was lifted above the height the planner gave it, so
    /// that the route clears the terrain; 0 when it was not.
    double liftMetres = 0.0;
};

/// The least clearance (metres) of the route's own legs, from the pre-point to the closing
/// point: the route line's. Empty unless the legs were measured and the terrain covers all of
/// them: a part without terrain heights is never taken for clear.
std::optional<double> routeLineClearance(const PlannedRoute& route);

/// What `describeRoute` computes beyond the points and their values.
struct RouteDescriptionOptions {
    /// The route's `lengths`: fourteen inverse geodesic problems, as many as planning the route
    /// solves. The table and the preview show them; no route file carries them.
    bool lengths = true;
};

/// The record of `waypoints`, the route of `plan` for `target`, its places computed with
/// `spheroid` (the geodesy the route was planned on). The points are read, not changed, through
/// their non-const accessors: the host's const ones return copies of every name and property.
/// Throws `std::runtime_error` when a point's value has a kind no export can hold.
PlannedRoute describeRoute(const vek::qor::msn::Plan& plan, std::vector<vek::qor::msn::Waypoint>& waypoints,
                           const vek::qor::msn::Target& target, vek::qor::qnt::GeoSpheroid& spheroid,
                           const RouteDescriptionOptions& options = {});

/// The first point of `route` whose longitude, latitude or height is not a finite number, or
/// null: no file format and no autopilot takes such a point.
const RoutePoint* firstPointWithoutFinitePlace(const PlannedRoute& route);

/// A clearance as every message and the table show it, and the files hold it: metres to the
/// centimetre, rounded down (`reportedClearance`, "12.30").
std::string clearanceText(double metres);

/// A height or an altitude beside a clearance: metres to the centimetre ("612.70").
std::string heightText(double metres);

/// Throws `std::runtime_error` "point "<name>" has no finite position" for the first such point
/// of `route`: what every writer says of a route it cannot write.
void requireFinitePlaces(const PlannedRoute& route);

}  // namespace firepoint::tools
