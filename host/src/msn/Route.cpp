/*
 * Represents a route as an entity whose parts are its waypoints in travel order, and hands them
 * out as Waypoint copies built from those parts.
 */
#include "vek/qor/msn/Route.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace vek::qor::msn {

Route::Route(const CPLString& name) : Entity(Kind::Route, name, Geometry(), Coordinate()) {}

Route::Route(std::vector<Waypoint> waypoints) : Route(CPLString()) {
    setWaypoints(std::move(waypoints));
}

Waypoint Route::waypoint(std::size_t index) const {
    // Valid indices run from 0 to size - 1, so an empty route throws for any index.
    if (index >= parts().size()) {
        throw std::out_of_range("route has " + std::to_string(parts().size()) +
                                " waypoints, no waypoint " + std::to_string(index));
    }
    return Waypoint(parts()[index]);
}

std::vector<Waypoint> Route::waypoints() const {
    std::vector<Waypoint> points;
    points.reserve(parts().size());
    for (const Entity& part : parts()) points.emplace_back(part);
    return points;
}

void Route::setWaypoints(std::vector<Waypoint> waypoints) {
    std::vector<Entity> points;
    points.reserve(waypoints.size());
    // Only the Entity portion of each point is kept, properties included.
    for (Waypoint& point : waypoints) points.push_back(std::move(point));
    // Replaces the old waypoints only once the new list is complete.
    parts() = std::move(points);
}

}  // namespace vek::qor::msn
