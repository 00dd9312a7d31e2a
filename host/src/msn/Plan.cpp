/*
 * Extends a mission with a route, kept as one more part after the mission's own.
 */
#include "vek/qor/msn/Plan.h"

#include <utility>

namespace vek::qor::msn {

Plan::Plan(const CPLString& name, const Player& performer, const Player& commander,
           const Entity& origination, const Entity& destination, const CPLString& plannerName)
        : Mission(Kind::Plan, name, performer, commander, origination, destination, plannerName) {}

Route Plan::route() const {
    Route route;
    // A plan without a route part yields an empty route.
    if (kRoutePart < parts().size()) static_cast<Entity&>(route) = parts()[kRoutePart];
    return route;
}

void Plan::setRoute(std::vector<Waypoint> waypoints) {
    Entity& route = part(kRoutePart);
    Route planned(std::move(waypoints));
    // Replaces the whole part, so an earlier route's name and properties go too.
    route = std::move(planned);
}

}  // namespace vek::qor::msn
