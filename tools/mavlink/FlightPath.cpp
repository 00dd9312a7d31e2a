/*
 * Turns a mission request into the stops a vehicle passes and the legs between them. The request's
 * numbers are checked first, then the altitudes over both ends are settled, then the stops are
 * appended in flight order, and last each leg gets its kind from its position and from whether its
 * ends are route points. The kinds therefore depend on the order of the stops and on their route
 * point index.
 */
#include "mavlink/FlightPath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace firepoint::tools {
namespace {

void requireFinite(const MissionPlace& where, const char* what) {
    if (!std::isfinite(where.latitude) || !std::isfinite(where.longitude) || !std::isfinite(where.altitude)) {
        throw std::invalid_argument(std::string("the ") + what +
                                    " has no finite position; a MAVLink mission needs one");
    }
}

// An absent value passes, since the altitudes it is used for are optional.
void requireFinite(const std::optional<double>& value, const char* what) {
    if (value && !std::isfinite(*value)) {
        throw std::invalid_argument(std::string("the ") + what + " is not a finite number");
    }
}

std::string metres(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f m", value);
    return text;
}

MissionPlace at(const MissionPlace& where, double altitude) {
    return MissionPlace{where.latitude, where.longitude, altitude};
}

}  // namespace

const char* flightLegKindName(FlightLegKind kind) {
    switch (kind) {
        case FlightLegKind::TakeOff: return "take-off";
        case FlightLegKind::Transit: return "transit";
        case FlightLegKind::Descent: return "descent";
        case FlightLegKind::Route: return "route";
        case FlightLegKind::Climb: return "climb";
        case FlightLegKind::Arrival: return "arrival";
        case FlightLegKind::Landing: return "landing";
    }
    // Reached only by a value that is none of the enumerators.
    return "leg";
}

bool isVertical(FlightLegKind kind) {
    return kind == FlightLegKind::TakeOff || kind == FlightLegKind::Descent || kind == FlightLegKind::Climb ||
           kind == FlightLegKind::Landing;
}

FlightPath flightPathOf(const MissionRequest& request) {
    // These checks come before the altitudes are computed, because std::max can drop a NaN or keep
    // it depending on the argument order, and a bad value could go unnoticed.
    requireFinite(request.home, "origin");
    requireFinite(request.fire, "fire");
    requireFinite(request.destination, "destination");
    for (const MissionPoint& point : request.route) requireFinite(point.place, "route point");
    if (!std::isfinite(request.relativeHeight)) {
        throw std::invalid_argument("the relative height is not a finite number");
    }
    requireFinite(request.transitAltitude, "transit altitude");
    requireFinite(request.arrivalAltitude, "arrival altitude");

    const bool hasRoute = !request.route.empty();
    // Without a route the ends stand in for its heights, so the relative height alone must lift
    // the path above the ground at both ends.
    const double firstHeight = hasRoute ? request.route.front().place.altitude : request.home.altitude;
    const double lastHeight = hasRoute ? request.route.back().place.altitude : request.destination.altitude;
    FlightPath path;
    // With the origin at 100 m, a relative height of 50 m and a first route point at 180 m this is
    // max(180, 150) = 180 m; a transit altitude of 220 m then raises it to 220 m.
    path.takeoffAltitude = std::max(firstHeight, request.home.altitude + request.relativeHeight);
    path.approachAltitude = std::max(lastHeight, request.destination.altitude + request.relativeHeight);
    // Level flight needs a route point to end or begin over, so both altitudes are ignored when
    // the route is empty.
    const bool levelTransit = hasRoute && request.transitAltitude;
    const bool levelArrival = hasRoute && request.arrivalAltitude;
    if (levelTransit) path.takeoffAltitude = std::max(path.takeoffAltitude, *request.transitAltitude);
    if (levelArrival) path.approachAltitude = std::max(path.approachAltitude, *request.arrivalAltitude);
    // Equal heights are refused too, as the take-off leg would have no length.
    if (!(path.takeoffAltitude > request.home.altitude)) {
        throw std::invalid_argument("the take-off would climb to " + metres(path.takeoffAltitude) +
                                    ", not above the origin at " + metres(request.home.altitude));
    }
    if (!(path.approachAltitude > request.destination.altitude)) {
        throw std::invalid_argument("the destination would be approached at " + metres(path.approachAltitude) +
                                    ", not above its " + metres(request.destination.altitude));
    }

    // Six stops at most come on top of the route: two at the origin, two at the destination and
    // one over each end of the route.
    path.stops.reserve(request.route.size() + 6);
    // The default of -1 marks a stop that is not the route point itself, even where it bears that
    // point's name. The choice of leg kinds below relies on it.
    const auto stop = [&](const MissionPlace& where, std::string name, int routePoint = -1) {
        path.stops.push_back(FlightStop{where, std::move(name), routePoint});
    };
    stop(request.home, "origin");
    stop(at(request.home, path.takeoffAltitude), "origin");
    // Only above the route's height is there anything to come down from.
    if (levelTransit && path.takeoffAltitude > firstHeight) {
        stop(at(request.route.front().place, path.takeoffAltitude), request.route.front().name);
    }
    for (std::size_t i = 0; i < request.route.size(); ++i) {
        stop(request.route[i].place, request.route[i].name, static_cast<int>(i));
    }
    // The mirror of the transit: an approach no higher than the last route point needs no climb
    // over it, and the arrival leg starts from the point itself.
    if (levelArrival && path.approachAltitude > lastHeight) {
        stop(at(request.route.back().place, path.approachAltitude), request.route.back().name);
    }
    stop(at(request.destination, path.approachAltitude), "destination");
    stop(request.destination, "destination");

    const std::size_t last = path.stops.size() - 1;
    path.legs.reserve(last);
    for (std::size_t to = 1; to <= last; ++to) {
        const FlightStop& a = path.stops[to - 1];
        const FlightStop& b = path.stops[to];
        // The first and last legs are settled by position, the others by which ends are route
        // points; two route points leave Route standing. One route point with level transit and
        // arrival gives seven stops and the legs take-off, transit, descent, climb, arrival,
        // landing. An empty route gives take-off, transit, landing, as its middle leg is leg 2.
        FlightLegKind kind = FlightLegKind::Route;
        if (to == 1) {
            kind = FlightLegKind::TakeOff;
        } else if (to == last) {
            kind = FlightLegKind::Landing;
        } else if (a.routePoint < 0 && b.routePoint < 0) {
            // Two stops of their own: the level transit's or arrival's straight part.
            kind = to == 2 ? FlightLegKind::Transit : FlightLegKind::Arrival;
        } else if (a.routePoint < 0) {
            kind = to == 2 ? FlightLegKind::Transit : FlightLegKind::Descent;
        } else if (b.routePoint < 0) {
            // Leg last - 1 ends over the destination, so it is the arrival; an earlier leg from a
            // route point to another stop can only lead up to the stop over the last point.
            kind = to == last - 1 ? FlightLegKind::Arrival : FlightLegKind::Climb;
        }
        path.legs.push_back(FlightLeg{kind, to - 1, to});
    }
    return path;
}

}  // namespace firepoint::tools
