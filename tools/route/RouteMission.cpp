#include "route/RouteMission.h"

#include "vek/qor/msn/FirepointDriver.h"

namespace firepoint::tools {
namespace {

MissionPlace placeOf(const GeoPosition& place) {
    return MissionPlace{place.latitude, place.longitude, place.height};
}

}  // namespace

MissionRequest missionRequestFor(const PlannedRoute& route) {
    MissionRequest request;
    request.home = placeOf(route.origin);
    request.fire = placeOf(route.fire);
    request.destination = placeOf(route.destination);
    // The planner puts the point over the fire at the target's relative height above it; a
    // route lifted clear of the terrain keeps the take-off's and the approach's least height.
    using vek::qor::msn::kLoopStart;
    if (route.points.size() >= kLoopStart) {
        request.relativeHeight = route.points[kLoopStart - 1].place.height - route.liftMetres - route.fire.height;
    }
    request.transitAltitude = route.transitAltitude;
    request.arrivalAltitude = route.arrivalAltitude;
    request.counterClockwise = route.direction == "counter-clockwise";
    request.speeds = route.speeds;
    request.airframe = route.airframe;
    request.wind = route.wind;
    request.route.reserve(route.points.size());
    for (const RoutePoint& point : route.points) {
        MissionPoint item;
        item.place = placeOf(point.place);
        item.name = point.name;
        if (point.orbitTime) item.orbitTime = static_cast<double>(*point.orbitTime);
        item.orbitRadius = point.orbitRadius;
        item.photoType = point.photoType;
        request.route.push_back(item);
    }
    return request;
}

FlightConditions flightConditionsOf(const PlannedRoute& route) {
    return FlightConditions{route.airframe.type, route.speeds, route.wind};
}

}  // namespace firepoint::tools
