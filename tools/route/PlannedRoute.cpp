/*
 * Copies a planned route out of the host's objects into a plain `PlannedRoute`, and answers
 * questions about such a record. `describeRoute` is the entry: it converts positions through
 * `placeOf`, reads each point's optional values, sums the geodesic lengths and finds the loop's
 * turning sense. It leaves the legs, clearances and times unset, so `routeLineClearance` has an
 * answer only after the legs have been filled in. The remaining functions format heights and
 * clearances and reject points without a finite position.
 */
#include "route/PlannedRoute.h"

#include "route/ReportedNumbers.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "vek/qor/msn/FirepointDriver.h"
#include "vek/qor/msn/Route.h"
#include "vek/qor/msn/Waypoint.h"

namespace firepoint::tools {
namespace {

using vek::qor::msn::kLoopPoints;
using vek::qor::msn::kLoopStart;
using vek::qor::msn::Waypoint;
using vek::qor::qnt::Property;

// `std::remainder` brings the longitude into [-180, 180]: 190 becomes -170, while 180 stays 180.
// An infinite longitude turns into NaN, which `firstPointWithoutFinitePlace` still catches.
GeoPosition placeOf(const Coordinate& position, const vek::qor::qnt::GeoSpheroid& spheroid) {
    const vek::qor::qnt::GeoPosition geographic = spheroid.toGeographic(position);
    // The grid is not wrapped: a loop beside the antimeridian may reach past 180 degrees.
    return GeoPosition{std::remainder(geographic.longitude, 360.0), geographic.latitude, geographic.height};
}

// Treats a key that is absent and one that is present but empty alike, as null. The pointer leads
// into `properties` and lasts only as long as that map's entry.
const Property* find(const vek::qor::msn::Entity::PropertyMap& properties, const char* key) {
    const auto found = properties.find(CPLString(key));
    if (found == properties.end() || found->second.isEmpty()) return nullptr;
    return &found->second;
}

// The result type follows what `read` returns, so the lambdas in `describeRoute` name `long long`
// or `std::string` to match the fields of `RoutePoint`.
template <typename Read>
auto optionalValue(const Waypoint& point, const vek::qor::msn::Entity::PropertyMap& properties, const char* key,
                   Read read) -> std::optional<decltype(read(std::declval<const Property&>()))> {
    const Property* value = find(properties, key);
    if (value == nullptr) return std::nullopt;
    // A failed conversion is thrown again with the point's name and the key, as the conversion
    // itself knows neither.
    try {
        return read(*value);
    } catch (const std::exception& error) {
        throw std::runtime_error("point \"" + point.name() + "\": " + key + ": " + error.what());
    }
}

// The loop's turning sense from its signed area on the grid (conformal, so the sense is the
// one on the ground), not from the names, which a negative width or height would mirror.
std::string loopDirection(const std::vector<Waypoint>& points) {
    if (points.size() < kLoopStart + kLoopPoints) return "undetermined";
    // Measuring from the loop's first point leaves the area unchanged but keeps the products
    // small. Grid coordinates are large, and subtracting products of them directly would lose
    // digits.
    const Coordinate centre = points[kLoopStart].position();
    double twiceArea = 0.0;
    for (std::size_t i = 0; i < kLoopPoints; ++i) {
        const Coordinate a = points[kLoopStart + i].position();
        // The modulo joins the last loop point back to the first, since an area needs a closed
        // ring. For (0,0), (0,10), (10,10), (10,0) the sum is -200: north, then east, then south,
        // so clockwise.
        const Coordinate b = points[kLoopStart + (i + 1) % kLoopPoints].position();
        twiceArea += (a.x - centre.x) * (b.y - centre.y) - (b.x - centre.x) * (a.y - centre.y);
    }
    if (twiceArea < 0.0) return "clockwise";
    if (twiceArea > 0.0) return "counter-clockwise";
    // Reached by a loop without area, and also by NaN coordinates, for which both comparisons are
    // false.
    return "undetermined";
}

}  // namespace

PlannedRoute describeRoute(const vek::qor::msn::Plan& plan, std::vector<Waypoint>& waypoints,
                           const vek::qor::msn::Target& target, vek::qor::qnt::GeoSpheroid& spheroid,
                           const RouteDescriptionOptions& options) {
    const Coordinate origin = plan.origination().position();
    const Coordinate destination = plan.destination().position();
    const vek::qor::msn::Geometry shape = target.shape();
    // `front()` on an empty list is undefined behaviour, so a target without vertices gets a
    // default coordinate instead.
    const Coordinate fire = shape.vertices().empty() ? Coordinate() : shape.vertices().front();

    PlannedRoute route;
    route.missionName = plan.name();
    route.fire = placeOf(fire, spheroid);
    route.origin = placeOf(origin, spheroid);
    route.destination = placeOf(destination, spheroid);

    route.points.reserve(waypoints.size());
    for (std::size_t i = 0; i < waypoints.size(); ++i) {
        Waypoint& point = waypoints[i];
        // Bound once by reference, so the four reads below look into one map.
        const vek::qor::msn::Entity::PropertyMap& values = point.properties();
        RoutePoint described;
        described.index = static_cast<int>(i);
        described.name = point.name();
        described.kind = vek::qor::msn::Entity::kindName(point.kind());
        described.place = placeOf(point.position(), spheroid);
        described.motionType = optionalValue(point, values, vek::qor::msn::kMotionTypeKey,
                                             [](const Property& p) -> long long { return p.getAsGInt64(); });
        described.orbitRadius = optionalValue(point, values, vek::qor::msn::kOrbitRadiusKey,
                                              [](const Property& p) { return p.getAsDouble(); });
        described.orbitTime = optionalValue(point, values, vek::qor::msn::kOrbitTimeKey,
                                            [](const Property& p) -> long long { return p.getAsGInt64(); });
        described.photoType = optionalValue(point, values, vek::qor::msn::kPhotoTypeKey,
                                            [](const Property& p) -> std::string { return p.getAsString(); });
        route.points.push_back(std::move(described));
    }
    if (options.lengths) {
        // The initialisers follow the field order of `RouteLengths`: the flight, which starts at
        // zero and is summed below, then the origin's and the destination's distance from the
        // fire.
        RouteLengths lengths{0.0, spheroid.getDistance(fire, origin), spheroid.getDistance(fire, destination)};
        Coordinate previous = origin;
        for (const Waypoint& point : waypoints) {
            lengths.flightMetres += spheroid.getDistance(previous, point.position());
            previous = point.position();
        }
        // Adds the last leg, so n points give n + 1 legs. Without points the flight length stays 0
        // rather than becoming the distance from origin to destination.
        if (!waypoints.empty()) lengths.flightMetres += spheroid.getDistance(previous, destination);
        route.lengths = lengths;
    }
    // Needs only the loop's first point, whereas `loopDirection` needs the whole loop, so a
    // truncated route can have an entry and an undetermined direction.
    route.entry = waypoints.size() > kLoopStart ? std::string(waypoints[kLoopStart].name()) : std::string();
    route.direction = loopDirection(waypoints);
    return route;
}

std::optional<double> routeLineClearance(const PlannedRoute& route) {
    std::optional<double> least;
    for (const MeasuredLeg& leg : route.legs) {
        if (leg.kind != FlightLegKind::Route) continue;
        // One leg with a gap in its terrain empties the whole answer, even if a lower clearance
        // was already found. Fully covered legs of 42.0, 35.5 and 50.0 give 35.5, and a route
        // without such legs gives an empty result.
        if (!leg.covered() || !leg.leastClearance) return std::nullopt;
        if (!least || *leg.leastClearance < *least) least = leg.leastClearance;
    }
    return least;
}

// The pointer leads into `route.points`, so it must not outlive the route or a change to that
// list.
const RoutePoint* firstPointWithoutFinitePlace(const PlannedRoute& route) {
    for (const RoutePoint& point : route.points) {
        if (!std::isfinite(point.place.longitude) || !std::isfinite(point.place.latitude) ||
            !std::isfinite(point.place.height)) {
            return &point;
        }
    }
    return nullptr;
}

// `reportedClearance` does the rounding, downwards, so 12.309 reads "12.30" and the text does not
// overstate the clearance. `%.2f` alone would round to nearest and give "12.31".
std::string clearanceText(double metres) {
    char text[48];
    std::snprintf(text, sizeof text, "%.2f", reportedClearance(metres));
    return text;
}

// Goes through `reportedMetres` instead of the clearance rounding, so the two functions are not
// interchangeable.
std::string heightText(double metres) {
    char text[48];
    std::snprintf(text, sizeof text, "%.2f", reportedMetres(metres));
    return text;
}

// Meant to run before a writer produces output. It names only the first such point, and a route
// without points passes.
void requireFinitePlaces(const PlannedRoute& route) {
    if (const RoutePoint* point = firstPointWithoutFinitePlace(route)) {
        throw std::runtime_error("point \"" + point->name + "\" has no finite position");
    }
}

}  // namespace firepoint::tools
