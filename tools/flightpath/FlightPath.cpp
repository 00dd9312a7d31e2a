/*
 * Turns a mission request into the ordered list of places the vehicle passes and the legs between
 * them. flightPathOf first rejects non-finite input, then fixes the take-off and approach
 * altitudes, then appends stops in flight order, and last classifies the leg between each pair of
 * neighbours. That classification reads the stops' order, their routePoint and approachStop, so a
 * stop added or moved also needs the leg tests at the end to be checked. Failures are thrown as
 * std::invalid_argument before any path is returned.
 */
#include "flightpath/FlightPath.h"

#include "vehicle/TakeoffAndLanding.h"

#include <GeographicLib/Geodesic.hpp>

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

// An absent value passes, since it means that the level part was not asked for.
void requireFinite(const std::optional<double>& value, const char* what) {
    if (value && !std::isfinite(*value)) {
        throw std::invalid_argument(std::string("the ") + what + " is not a finite number");
    }
}

// Two decimals for error messages: 12.5 becomes "12.50 m". snprintf cuts off a number too long for
// the buffer instead of writing past it.
std::string metres(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f m", value);
    return text;
}

// Latitude and longitude are copied unchanged, so a leg between a place and its raised copy has no
// horizontal length.
MissionPlace at(const MissionPlace& where, double altitude) {
    return MissionPlace{where.latitude, where.longitude, altitude};
}

// Where a winged aircraft's landing approach starts: `metres` from the destination towards
// `from`, on the geodesic between them; due north when `from` is over the destination. In a wind
// it lies downwind of the destination instead, so that the approach is flown into the wind: at
// the least ground speed, with the shortest roll-out and no tailwind pushing the aircraft past its
// point.
MissionPlace approachPointOf(const MissionPlace& destination, const MissionPlace& from, double metres, double altitude,
                             const Wind& wind) {
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    double distance = 0.0;
    double azimuth = 0.0;
    double ignored = 0.0;
    // The azimuth kept is the one at the destination, pointing towards `from`, because Direct
    // below starts from the destination too.
    wgs84.Inverse(destination.latitude, destination.longitude, from.latitude, from.longitude, distance, azimuth,
                  ignored);
    // Coincident points define no direction, so north is set explicitly.
    if (distance == 0.0) azimuth = 0.0;
    // The sum may pass 360, which stands for the same direction: wind from 270 gives 450, that is
    // 90, so the point lies east of the destination and the approach heads west.
    if (wind.blows()) azimuth = wind.fromDegrees + 180.0;
    MissionPlace point{0.0, 0.0, altitude};
    wgs84.Direct(destination.latitude, destination.longitude, azimuth, metres, point.latitude, point.longitude);
    return point;
}

// Altitudes play no part: this is the geodesic length on the ellipsoid, which is what a glide's
// horizontal length is compared with.
double groundMetres(const MissionPlace& a, const MissionPlace& b) {
    double distance = 0.0;
    GeographicLib::Geodesic::WGS84().Inverse(a.latitude, a.longitude, b.latitude, b.longitude, distance);
    return distance;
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
        case FlightLegKind::LandingApproach: return "landing approach";
        case FlightLegKind::Landing: return "landing";
    }
    // Reached only by a value that is none of the enumerators.
    return "leg";
}

// LandingApproach is not vertical, and flightPathOf gives a fixed-wing aircraft's final glide that
// kind, so Landing here always means straight down.
bool isVertical(FlightLegKind kind) {
    return kind == FlightLegKind::TakeOff || kind == FlightLegKind::Descent || kind == FlightLegKind::Climb ||
           kind == FlightLegKind::Landing;
}

FlightPath flightPathOf(const MissionRequest& request) {
    // These checks come before any altitude is compared, because comparisons with NaN are false
    // and std::max could then silently keep or drop it.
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
    const bool onWings = fliesOnWings(request.airframe.type);
    // Without a route the origin's and destination's own altitudes stand in, so the maxima below
    // rest on relativeHeight alone.
    const double firstHeight = hasRoute ? request.route.front().place.altitude : request.home.altitude;
    const double lastHeight = hasRoute ? request.route.back().place.altitude : request.destination.altitude;
    FlightPath path;
    path.takeoffAltitude = std::max(firstHeight, request.home.altitude + request.relativeHeight);
    // A winged aircraft comes down on its way to the approach point, not over the destination.
    path.approachAltitude = request.destination.altitude + request.relativeHeight;
    // With the destination at 100 m, a relative height of 50 m and a last route point at 180 m, a
    // multirotor approaches at 180 m and a winged aircraft at 150 m.
    if (!onWings) path.approachAltitude = std::max(path.approachAltitude, lastHeight);
    const bool levelTransit = hasRoute && request.transitAltitude;
    const bool levelArrival = hasRoute && request.arrivalAltitude;
    if (levelTransit) path.takeoffAltitude = std::max(path.takeoffAltitude, *request.transitAltitude);
    if (levelArrival) path.approachAltitude = std::max(path.approachAltitude, *request.arrivalAltitude);
    // Can fail when relativeHeight is zero or negative and neither the route's first height nor a
    // transit altitude lies above the origin.
    if (!(path.takeoffAltitude > request.home.altitude)) {
        throw std::invalid_argument("the take-off would climb to " + metres(path.takeoffAltitude) +
                                    ", not above the origin at " + metres(request.home.altitude));
    }
    if (!(path.approachAltitude > request.destination.altitude)) {
        throw std::invalid_argument("the destination would be approached at " + metres(path.approachAltitude) +
                                    ", not above its " + metres(request.destination.altitude));
    }

    // Besides the route points there are at most seven stops: two at the origin, one over each end
    // of the route, the approach point and two at the destination.
    path.stops.reserve(request.route.size() + 7);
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
    // A winged aircraft's approach altitude can lie below the last route point even with an
    // arrival altitude set; it then gets no climb stop and descends on its way to the approach
    // point.
    if (levelArrival && path.approachAltitude > lastHeight) {
        stop(at(request.route.back().place, path.approachAltitude), request.route.back().name);
    }
    if (request.airframe.type == VehicleType::Quadplane) {
        const double approach = quadplaneApproachMetres(request.speeds.cruise, request.airframe.loiterRadius);
        // Taken before the push, the size is the index the approach point is about to get.
        path.approachStop = path.stops.size();
        stop(approachPointOf(request.destination, path.stops.back().place, approach, path.approachAltitude,
                             request.wind),
             "approach point");
    } else if (request.airframe.type == VehicleType::FixedWing) {
        // Height to lose divided by slope: 50 m at a slope of 0.1, say, would need 500 m. The
        // check above keeps the height positive.
        const double glide = (path.approachAltitude - request.destination.altitude) / kLandingGlideSlope;
        const FlightStop& last = path.stops.back();
        const double room = groundMetres(last.place, request.destination);
        // Into a wind the aircraft flies to its approach point wherever that lies; in still air
        // it glides down on its way from the last stop.
        if (room < glide && !request.wind.blows()) {
            char reason[320];
            // A very long stop name shortens the message; it cannot overrun the buffer.
            std::snprintf(reason, sizeof reason,
                          "the destination is %.0f m from %s; a fixed-wing landing from %.2f m, %.2f m above the "
                          "destination, on a glide slope of at most %.0f %% needs %.0f m",
                          room, last.name.c_str(), path.approachAltitude,
                          path.approachAltitude - request.destination.altitude, kLandingGlideSlope * 100.0, glide);
            throw std::invalid_argument(reason);
        }
        path.approachStop = path.stops.size();
        stop(approachPointOf(request.destination, last.place, glide, path.approachAltitude, request.wind),
             "approach point");
    }
    // A fixed-wing aircraft gets no stop over the destination, so its last leg runs from the
    // approach point straight to the ground.
    if (request.airframe.type != VehicleType::FixedWing) {
        stop(at(request.destination, path.approachAltitude), "destination");
    }
    stop(request.destination, "destination");

    const std::size_t last = path.stops.size() - 1;
    path.legs.reserve(last);
    for (std::size_t to = 1; to <= last; ++to) {
        const FlightStop& a = path.stops[to - 1];
        const FlightStop& b = path.stops[to];
        // Route remains when both ends are route points. The tests below depend on their order.
        // For a multirotor with two route points and both level parts, the eight stops give
        // take-off, transit, descent, route, climb, arrival, landing.
        FlightLegKind kind = FlightLegKind::Route;
        if (to == 1) {
            kind = FlightLegKind::TakeOff;
        } else if (onWings && to - 1 >= path.approachStop && to - 1 < last) {
            // From the approach point on; a quadplane's last leg is its landing straight down.
            kind = request.airframe.type == VehicleType::Quadplane && to == last ? FlightLegKind::Landing
                                                                                 : FlightLegKind::LandingApproach;
        } else if (to == last) {
            // Only a multirotor gets here, as a winged aircraft's last leg is caught by the test
            // before.
            kind = FlightLegKind::Landing;
        } else if (a.routePoint < 0 && b.routePoint < 0) {
            // Two stops of their own: the level transit's or arrival's straight part.
            kind = to == 2 ? FlightLegKind::Transit : FlightLegKind::Arrival;
        } else if (a.routePoint < 0) {
            // Leg 2 starts over the origin; a later leg from a non-route stop to a route point
            // starts at the stop raised over the first one.
            kind = to == 2 ? FlightLegKind::Transit : FlightLegKind::Descent;
        } else if (b.routePoint < 0) {
            // Stop last - 1 is over the destination for a multirotor, and approachStop is the
            // winged counterpart. Any other stop after a route point is the one raised over the
            // last route point, hence a climb.
            kind = to == last - 1 || to == path.approachStop ? FlightLegKind::Arrival : FlightLegKind::Climb;
        }
        path.legs.push_back(FlightLeg{kind, to - 1, to});
    }
    return path;
}

}  // namespace firepoint::tools
