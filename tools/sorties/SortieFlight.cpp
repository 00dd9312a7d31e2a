#include "sorties/SortieFlight.h"

#include <GeographicLib/AzimuthalEquidistant.hpp>
#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>

#include "flight/FlightTime.h"
#include "flightpath/FlightPath.h"
#include "planning/CircleTerrain.h"
#include "route/RouteMission.h"
#include "vek/qor/qnt/GeoSpheroid.h"

namespace firepoint::tools {
namespace {

std::ptrdiff_t indexOf(const std::vector<MissionItem>& items, int command, bool last) {
    if (last) {
        for (std::size_t i = items.size(); i-- > 0;) {
            if (items[i].command == command) return static_cast<std::ptrdiff_t>(i);
        }
        return -1;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].command == command) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

// Below this a closing point is taken to be at the next route's height: no climb over it.
constexpr double kClimbToleranceMetres = 0.005;

// A place on the azimuthal equidistant plane around the base, with its height: distances between
// two such places differ from the geodesic's by less than 1e-4 of the distance within 100 km of
// the base, and cost a square root instead of a geodesic.
struct PlanePlace {
    double east = 0.0;
    double north = 0.0;
    double height = 0.0;
};

PlanePlace onPlane(const GeographicLib::AzimuthalEquidistant& plane, const GeoPosition& base, const GeoPosition& at) {
    PlanePlace place;
    double azimuth = 0.0;
    double scale = 0.0;
    plane.Forward(base.latitude, base.longitude, at.latitude, at.longitude, place.east, place.north, azimuth, scale);
    place.height = at.height;
    return place;
}

// Seconds from one fire's closing point to the next fire's first point as the flight time counts
// them (`legFlightSeconds`); a leg that cannot be flown against the wind costs more than any
// battery, so that no sortie flies it.
double legSeconds(const PlanePlace& from, const PlanePlace& to, const FlightConditions& flight) {
    const double east = to.east - from.east;
    const double north = to.north - from.north;
    const double metres = std::sqrt(east * east + north * north);
    double rise = to.height - from.height;
    if (std::fabs(rise) <= kClimbToleranceMetres) rise = 0.0;
    // The course on the plane around the base, as near the geodesic's as its distances are.
    const double course = std::atan2(east, north) * 180.0 / 3.14159265358979323846;
    try {
        return legFlightSeconds(metres, course, rise, flight);
    } catch (const UnflyableLegError&) {
        return std::numeric_limits<double>::infinity();
    }
}

// Metres off the last route point where the mission of a route that is not the sortie's last is
// taken to land: that landing is never flown (the next fire follows), and so far off no landing
// check refuses it for room.
constexpr double kUnflownLandingMetres = 50000.0;

// The mission request of `route` as a sortie flies it: when another fire follows, its landing is
// not flown, so the request lands far off instead of at the next fire.
MissionRequest requestInSortie(const PlannedRoute& route, bool landsAfter) {
    MissionRequest request = missionRequestFor(route);
    if (landsAfter || request.route.empty()) return request;
    const MissionPlace& last = request.route.back().place;
    double latitude = 0.0;
    double longitude = 0.0;
    GeographicLib::Geodesic::WGS84().Direct(last.latitude, last.longitude, 90.0, kUnflownLandingMetres, latitude,
                                            longitude);
    request.destination = MissionPlace{latitude, longitude, last.altitude - request.relativeHeight};
    request.arrivalAltitude.reset();
    return request;
}

// The climb over the previous fire's closing point that the planning of `route` checked against
// the terrain: its take-off from there, to its first point's height or its level transit's
// altitude, whichever is higher; none when that is not above the closing point. A multirotor
// climbs straight up, a winged aircraft circles up.
std::optional<MissionItem> climbOverClosingPoint(const PlannedRoute& previous, const PlannedRoute& route,
                                                 bool landsAfter) {
    const MissionRequest request = requestInSortie(route, landsAfter);
    const FlightPath path = flightPathOf(request);
    const MissionPlace& top = path.stops[1].place;
    if (!(top.altitude > previous.points.back().place.height + kClimbToleranceMetres)) return std::nullopt;
    MissionItem climb;
    climb.frame = mavlink::kFrameGlobal;
    climb.hasPlace = true;
    climb.params[4] = top.latitude;
    climb.params[5] = top.longitude;
    climb.params[6] = top.altitude;
    if (fliesOnWings(request.airframe.type)) {
        climb.command = mavlink::kNavLoiterToAlt;
        const double radius = std::max(request.airframe.loiterRadius, 1.0);
        climb.params[1] = request.counterClockwise ? -radius : radius;
    }
    return climb;
}

double closingHoldOf(const PlannedRoute& route) {
    return route.points.empty() ? 0.0 : static_cast<double>(route.points.back().orbitTime.value_or(0));
}

}  // namespace

void setClosingHold(PlannedRoute& route, double seconds) {
    if (route.points.empty() || !route.points.back().orbitTime) return;
    route.points.back().orbitTime = std::llround(seconds);
}

std::vector<MissionItem> sortieMissionItems(const std::vector<PlannedRoute>& routes) {
    std::vector<MissionItem> items;
    int pointsBefore = 0;
    for (std::size_t k = 0; k < routes.size(); ++k) {
        const bool first = k == 0;
        const bool last = k + 1 == routes.size();
        const std::vector<MissionItem> own = buildMissionItems(requestInSortie(routes[k], last));
        // Its take-off ends where the cruise speed is set, its landing starts where the camera is
        // released; a fire in the middle keeps only the camera set on it and its route.
        const std::ptrdiff_t takeoffEnd = first ? 0 : indexOf(own, mavlink::kDoChangeSpeed, false) + 1;
        const std::ptrdiff_t landingStart =
            last ? static_cast<std::ptrdiff_t>(own.size()) : indexOf(own, mavlink::kDoSetRoiNone, true);
        if (!first) {
            items.push_back(own.front());  // the camera set on this fire
            if (const std::optional<MissionItem> climb = climbOverClosingPoint(routes[k - 1], routes[k], last)) {
                items.push_back(*climb);
            }
        }
        for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(takeoffEnd, first ? 0 : 1); i < landingStart; ++i) {
            MissionItem item = own[static_cast<std::size_t>(i)];
            if (item.routePoint >= 0) item.routePoint += pointsBefore;
            items.push_back(item);
        }
        pointsBefore += static_cast<int>(routes[k].points.size());
    }
    return items;
}

SortieCosts sortieCostsOf(const std::vector<SortieFire>& fires, double closingHoldSeconds) {
    SortieCosts costs;
    if (fires.empty()) return costs;
    const GeographicLib::AzimuthalEquidistant plane(GeographicLib::Geodesic::WGS84());
    const GeoPosition& base = fires.front().alone.origin;
    struct Ends {
        PlanePlace closing;
        PlanePlace entry;
        FlightConditions flight;
    };
    auto ends = std::make_shared<std::vector<Ends>>();
    for (const SortieFire& fire : fires) {
        const PlannedRoute& alone = fire.alone;
        ends->push_back({onPlane(plane, base, alone.points.back().place),
                         onPlane(plane, base, alone.points.front().place), flightConditionsOf(alone)});
        const PlanePlace centre = onPlane(plane, base, alone.fire);
        costs.places.push_back({centre.east, centre.north});
    }
    costs.betweenSeconds = [ends](int from, int to) {
        const Ends& leaving = (*ends)[static_cast<std::size_t>(from)];
        return legSeconds(leaving.closing, (*ends)[static_cast<std::size_t>(to)].entry, leaving.flight);
    };
    for (const SortieFire& fire : fires) {
        PlannedRoute route = fire.alone;
        setClosingHold(route, closingHoldSeconds);
        const std::vector<MissionItem> items = sortieMissionItems({route});
        const MissionPlace home{route.origin.latitude, route.origin.longitude, route.origin.height};
        const FlightTime time = estimateFlightTime(items, home, flightConditionsOf(route), route.points.size());
        const double reached = time.arrivalSeconds.front();
        const double left = time.arrivalSeconds.back() + closingHoldOf(route);
        costs.outbound.push_back(reached);
        costs.work.push_back(left - reached);
        costs.inbound.push_back(time.totalSeconds - left);
    }
    return costs;
}

void retimeSortie(FlownSortie& sortie) {
    if (sortie.routes.empty()) return;
    std::size_t points = 0;
    for (const PlannedRoute& route : sortie.routes) points += route.points.size();
    const FlightTime time =
        estimateFlightTime(sortie.items, sortie.home, flightConditionsOf(sortie.routes.front()), points);
    sortie.flightSeconds = time.totalSeconds;
    sortie.holdSeconds = time.holdSeconds;
    std::size_t point = 0;
    for (PlannedRoute& route : sortie.routes) {
        route.flightSeconds = time.totalSeconds;
        route.holdSeconds = time.holdSeconds;
        for (RoutePoint& routePoint : route.points) routePoint.arrivalSeconds = time.arrivalSeconds[point++];
    }
    sortie.flightLine.assign(1, sortie.routes.front().origin);
    for (const MissionItem& item : sortie.items) {
        if (!item.hasPlace || item.command == mavlink::kDoSetRoiLocation) continue;
        sortie.flightLine.push_back(GeoPosition{item.params[5], item.params[4], item.params[6]});
    }
}

namespace {

bool samePlace(const MissionItem& a, const MissionItem& b) {
    return a.params[4] == b.params[4] && a.params[5] == b.params[5];
}

MissionItem waypointAbove(const MissionItem& point, double metres) {
    MissionItem above;
    above.command = mavlink::kNavWaypoint;
    above.frame = mavlink::kFrameGlobal;
    above.hasPlace = true;
    above.params[4] = point.params[4];
    above.params[5] = point.params[5];
    above.params[6] = point.params[6] + metres;
    return above;
}

// A multirotor leaves its band only straight down over a fire's first route point and climbs
// back into it straight up over the fire's closing point: the band's legs are the planned ones
// raised, and the ends over points the planning checked.
void addVerticalEnds(FlownSortie& sortie, double metres) {
    std::vector<int> firstPoints;
    std::vector<int> closingPoints;
    int before = 0;
    for (const PlannedRoute& route : sortie.routes) {
        if (route.points.empty()) continue;
        firstPoints.push_back(before);
        before += static_cast<int>(route.points.size());
        closingPoints.push_back(before - 1);
    }
    const auto has = [](const std::vector<int>& points, int point) {
        return std::find(points.begin(), points.end(), point) != points.end();
    };
    const std::vector<MissionItem>& items = sortie.items;
    std::vector<MissionItem> banded;
    const auto lastPlaced = [&banded]() -> const MissionItem* {
        for (auto it = banded.rbegin(); it != banded.rend(); ++it) {
            if (it->hasPlace && it->command != mavlink::kDoSetRoiLocation) return &*it;
        }
        return nullptr;
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        const MissionItem& item = items[i];
        if (item.routePoint >= 0 && has(firstPoints, item.routePoint)) {
            const MissionItem* previous = lastPlaced();
            if (previous == nullptr || !samePlace(*previous, item)) banded.push_back(waypointAbove(item, metres));
        }
        banded.push_back(item);
        if (item.routePoint >= 0 && has(closingPoints, item.routePoint)) {
            // After the photograph over the closing point, before the next place.
            while (i + 1 < items.size() && !items[i + 1].hasPlace && items[i + 1].command != mavlink::kDoSetRoiNone) {
                banded.push_back(items[++i]);
            }
            std::size_t next = i + 1;
            while (next < items.size() &&
                   (!items[next].hasPlace || items[next].command == mavlink::kDoSetRoiLocation)) {
                ++next;
            }
            if (next == items.size() || !samePlace(items[next], item)) banded.push_back(waypointAbove(item, metres));
        }
    }
    sortie.items = std::move(banded);
}

bool isPlaced(const MissionItem& item) {
    return item.hasPlace && item.command != mavlink::kDoSetRoiLocation;
}

// A winged aircraft's climb or descent over `over` to `altitude`, at its loiter radius and turning
// as its routes turn, as between fires (`climbOverClosingPoint`).
MissionItem circleOver(const MissionItem& over, double altitude, const MissionRequest& request) {
    MissionItem circle;
    circle.command = mavlink::kNavLoiterToAlt;
    circle.frame = mavlink::kFrameGlobal;
    circle.hasPlace = true;
    circle.params[4] = over.params[4];
    circle.params[5] = over.params[5];
    circle.params[6] = altitude;
    const double radius = std::max(request.airframe.loiterRadius, 1.0);
    circle.params[1] = request.counterClockwise ? -radius : radius;
    return circle;
}

// Whether the circle over `over` at its height, its lowest on a climb from or a descent to it,
// clears the terrain by the minimum all round; an unknown clearance does not.
bool circleClears(const MissionItem& over, const MissionRequest& request, const BandTerrain& terrain) {
    if (terrain.terrain == nullptr) return true;
    CircleFlown circle;
    circle.centre = MissionPlace{over.params[4], over.params[5], over.params[6]};
    circle.radiusMetres = std::max(request.airframe.loiterRadius, 1.0);
    const MeasuredLeg measured = measureCircle(circle, "band", *terrain.terrain);
    return measured.leastClearance && *measured.leastClearance >= terrain.minClearanceMetres &&
           measured.uncoveredSamples == 0 && measured.holeMetres <= 0.0;
}

// A winged aircraft leaves its band on a circle down over each fire's first route point, having
// flown there in it, climbs back into it on a circle over each closing point that has none, and
// flies home in it to the approach circle (`approach`, the index of its item), which it circles
// down on. The band's legs are the planned ones raised whole. Where a circle over a point does
// not clear the terrain, the leg there slopes as planned.
void addBandCircles(FlownSortie& sortie, double metres, std::size_t approach, const BandTerrain& terrain) {
    const MissionRequest request = missionRequestFor(sortie.routes.front());
    std::vector<int> firstPoints;
    std::vector<int> closingPoints;
    std::vector<std::size_t> routeOf;
    int before = 0;
    for (std::size_t r = 0; r < sortie.routes.size(); ++r) {
        const PlannedRoute& route = sortie.routes[r];
        if (route.points.empty()) continue;
        firstPoints.push_back(before);
        before += static_cast<int>(route.points.size());
        closingPoints.push_back(before - 1);
        routeOf.push_back(r);
    }
    const auto at = [](const std::vector<int>& points, int point) {
        return static_cast<std::size_t>(std::find(points.begin(), points.end(), point) - points.begin());
    };
    const std::vector<MissionItem>& items = sortie.items;
    std::vector<MissionItem> banded;
    std::vector<bool> seen(firstPoints.size() + closingPoints.size(), false);
    const auto lastPlaced = [&banded]() -> const MissionItem* {
        for (auto it = banded.rbegin(); it != banded.rend(); ++it) {
            if (isPlaced(*it)) return &*it;
        }
        return nullptr;
    };
    bool homeInBand = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const MissionItem& item = items[i];
        const std::size_t first = item.routePoint >= 0 ? at(firstPoints, item.routePoint) : firstPoints.size();
        if (first < firstPoints.size() && !seen[first]) {
            seen[first] = true;
            const MissionItem* previous = lastPlaced();
            if (previous != nullptr && !samePlace(*previous, item)) {
                if (circleClears(item, request, terrain)) {
                    banded.push_back(waypointAbove(item, metres));
                    banded.push_back(circleOver(item, item.params[6], request));
                } else {
                    sortie.slopesDownTo.push_back(routeOf[first]);
                }
            }
        }
        if (i == approach && homeInBand) {
            const MissionItem* previous = lastPlaced();
            if (previous != nullptr && !samePlace(*previous, item)) banded.push_back(waypointAbove(item, metres));
        }
        banded.push_back(item);
        const std::size_t closing = item.routePoint >= 0 ? at(closingPoints, item.routePoint) : closingPoints.size();
        if (closing < closingPoints.size() && !seen[firstPoints.size() + closing]) {
            seen[firstPoints.size() + closing] = true;
            // After the photograph over the closing point, before the next place.
            while (i + 1 < items.size() && !items[i + 1].hasPlace && items[i + 1].command != mavlink::kDoSetRoiNone) {
                banded.push_back(items[++i]);
            }
            std::size_t next = i + 1;
            while (next < items.size() && !isPlaced(items[next])) ++next;
            const bool climbs = next < items.size() && items[next].command == mavlink::kNavLoiterToAlt &&
                                samePlace(items[next], item) && next != approach;
            const bool last = closing + 1 == closingPoints.size();
            if (climbs) {
                homeInBand = last;
            } else if (next < items.size() && !samePlace(items[next], item)) {
                if (circleClears(item, request, terrain)) {
                    banded.push_back(circleOver(item, item.params[6] + metres, request));
                    homeInBand = last;
                } else if (last) {
                    sortie.slopesHome = true;
                }
            }
        }
    }
    if (approach >= items.size()) sortie.slopesHome = true;
    sortie.items = std::move(banded);
}

}  // namespace

void raiseTransits(FlownSortie& sortie, double metres, const BandTerrain& terrain) {
    if (!(metres > 0.0) || sortie.items.empty()) return;
    std::vector<MissionItem>& items = sortie.items;
    // The landing, and a winged aircraft's approach circle before it, keep their heights: the
    // glide or the descent from the approach is planned from there. The aircraft circles down to
    // it from its band.
    std::size_t kept = items.size() - 1;
    std::size_t lastRoutePoint = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].routePoint >= 0) lastRoutePoint = i;
    }
    if (fliesOnWings(sortie.routes.front().airframe.type)) {
        for (std::size_t i = kept; i-- > lastRoutePoint + 1;) {
            if (items[i].command == mavlink::kNavLoiterToAlt) {
                kept = i;
                break;
            }
        }
    }
    for (std::size_t i = 0; i < kept; ++i) {
        MissionItem& item = items[i];
        if (!item.hasPlace || item.routePoint >= 0 || item.command == mavlink::kDoSetRoiLocation) continue;
        item.params[6] += metres;
    }
    if (fliesOnWings(sortie.routes.front().airframe.type)) {
        addBandCircles(sortie, metres, kept + 1 < items.size() ? kept : items.size(), terrain);
    } else {
        addVerticalEnds(sortie, metres);
    }
    retimeSortie(sortie);
}

FlownSortie flySortie(const std::vector<SortieFire>& fires, const Sortie& order, const MissionFile& missionTemplate,
                      const PlanningSetup& setup, double closingHoldSeconds, GdalMessages& messages) {
    const vek::qor::qnt::GeoSpheroid spheroid;
    const auto grid = [&spheroid](const GeoPosition& place) {
        return spheroid.fromGeographic(place.longitude, place.latitude, place.height);
    };
    PlanningSetup chained = setup;
    // The battery is the sortie's, checked on the whole flight.
    chained.enduranceMinutes.reset();

    FlownSortie sortie;
    sortie.order = order;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const auto index = static_cast<std::size_t>(order[k]);
        FireMission mission = fireMissionFromRow(missionTemplate, fires[index].fire);
        if (k > 0) {
            // From the closing point the aircraft climbs no higher than the next route needs: its
            // take-off's least height above the origin is taken off the origin's.
            GeoPosition origin = sortie.routes.back().points.back().place;
            origin.height -= mission.target.relativeHeight().getAsDouble();
            mission.plan.origination().position() = grid(origin);
        }
        if (k + 1 < order.size()) {
            mission.plan.destination().position() = grid(fires[static_cast<std::size_t>(order[k + 1])].alone.fire);
        }
        // From the second fire on the aircraft starts over the previous closing point, in the air.
        chained.originAirborne = k > 0;
        PlannedFire planned = planFire(mission, chained, messages);
        // A landing at the next fire is no part of the sortie: it flies on to that fire.
        const bool landingNotFlown = planned.refusal == PlanningRefusal::NoLanding && k + 1 < order.size();
        if (!planned.planned() && !landingNotFlown) throw SortieFlightError(index, planned.problem);
        setClosingHold(*planned.route, closingHoldSeconds);
        sortie.routes.push_back(std::move(*planned.route));
    }
    if (sortie.routes.empty()) return sortie;

    sortie.items = sortieMissionItems(sortie.routes);
    const GeoPosition& base = sortie.routes.front().origin;
    sortie.home = MissionPlace{base.latitude, base.longitude, base.height};
    sortie.cruiseSpeed = sortie.routes.front().speeds.cruise;
    try {
        retimeSortie(sortie);
    } catch (const UnflyableLegError& error) {
        throw SortieFlightError(static_cast<std::size_t>(order.back()), std::string("not flyable: ") + error.what());
    }
    return sortie;
}

}  // namespace firepoint::tools
