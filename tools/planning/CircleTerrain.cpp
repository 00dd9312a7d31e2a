#include "planning/CircleTerrain.h"

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "planning/LegTerrain.h"

namespace firepoint::tools {
namespace {

// The chords stay within this many metres inside the circle: far less than the aircraft itself
// strays from it, and on a 10 km circle still only some 300 chords.
constexpr double kChordInsideMetres = 0.5;
// Chords per circle at least (a small circle over coarse cells) and at most.
constexpr std::size_t kLeastChords = 32;
constexpr std::size_t kMostChords = 4096;
constexpr double kPi = 3.14159265358979323846;
// Below this a take-off altitude is taken to be the closing point's: no climb is flown there.
constexpr double kClimbToleranceMetres = 0.005;

bool isNavigation(int command) {
    switch (command) {
        case mavlink::kNavWaypoint:
        case mavlink::kNavLoiterTime:
        case mavlink::kNavLand:
        case mavlink::kNavTakeoff:
        case mavlink::kNavLoiterToAlt:
        case mavlink::kNavVtolTakeoff:
        case mavlink::kNavVtolLand: return true;
        default: return false;
    }
}

std::size_t chordsFor(double radius) {
    const double half = std::acos(std::max(-1.0, 1.0 - kChordInsideMetres / radius));
    const double wanted = std::ceil(kPi / half);
    if (!(wanted < static_cast<double>(kMostChords))) return kMostChords;
    return std::max(kLeastChords, static_cast<std::size_t>(wanted));
}

}  // namespace

std::vector<CircleFlown> circlesFlown(const MissionRequest& request, const FlightPath& path,
                                      const std::vector<MissionItem>& items, bool climbsOverOrigin) {
    std::vector<CircleFlown> circles;
    if (!fliesOnWings(request.airframe.type) || path.stops.size() < 2) return circles;
    if (climbsOverOrigin) {
        const double closing = request.home.altitude + request.relativeHeight;
        if (path.stops[1].place.altitude > closing + kClimbToleranceMetres) {
            const MissionPlace centre{request.home.latitude, request.home.longitude, closing};
            circles.push_back(
                CircleFlown{1, centre, std::max(request.airframe.loiterRadius, 1.0), FlightLegKind::TakeOff});
        }
    }
    std::vector<const MissionItem*> navigation;
    for (const MissionItem& item : items) {
        if (isNavigation(item.command)) navigation.push_back(&item);
    }
    // The take-off flies to the first stop in the air, the landing to the last stop; a
    // quadplane's stop over the destination is its landing's own first part.
    const std::size_t lastFlown =
        request.airframe.type == VehicleType::Quadplane ? path.stops.size() - 2 : path.stops.size() - 1;
    if (navigation.size() != lastFlown) {
        throw std::logic_error("the mission's navigation items do not follow its flight path");
    }
    for (std::size_t j = 1; j + 1 < navigation.size(); ++j) {
        const MissionItem& item = *navigation[j];
        const std::size_t stop = j + 1;
        double radius = 0.0;
        double lowest = item.params[6];
        if (item.command == mavlink::kNavLoiterTime) {
            radius = item.params[2];
        } else if (item.command == mavlink::kNavLoiterToAlt) {
            radius = item.params[1];
            // It circles from the height it arrives at to its own.
            lowest = std::min(lowest, path.stops[stop - 1].place.altitude);
        } else {
            continue;
        }
        const MissionPlace centre{item.params[4], item.params[5], lowest};
        const FlightLegKind kind = stop == path.approachStop ? FlightLegKind::LandingApproach : FlightLegKind::Route;
        circles.push_back(CircleFlown{stop, centre, std::fabs(radius), kind});
        // ArduPlane circles at its own loiter radius, which the vehicle's states, whatever the
        // item says; other autopilots at the item's radius. Where they differ, both are flown by
        // someone.
        const double ownRadius = std::max(request.airframe.loiterRadius, 1.0);
        if (std::fabs(ownRadius - std::fabs(radius)) > kChordInsideMetres) {
            circles.push_back(CircleFlown{stop, centre, ownRadius, kind});
        }
    }
    return circles;
}

MeasuredLeg measureCircle(const CircleFlown& circle, const std::string& name, const TerrainModel& terrain) {
    const std::size_t chords = chordsFor(circle.radiusMetres);
    FlightPath around;
    around.stops.reserve(chords + 1);
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    for (std::size_t k = 0; k <= chords; ++k) {
        // The last point is the first again, exactly.
        const double azimuth = 360.0 * static_cast<double>(k % chords) / static_cast<double>(chords);
        MissionPlace point{0.0, 0.0, circle.centre.altitude};
        wgs84.Direct(circle.centre.latitude, circle.centre.longitude, azimuth, circle.radiusMetres, point.latitude,
                     point.longitude);
        around.stops.push_back(FlightStop{point, name, -1});
        if (k > 0) around.legs.push_back(FlightLeg{FlightLegKind::Route, k - 1, k});
    }
    const std::vector<MeasuredLeg> pieces = measureFlight(around, terrain);

    MeasuredLeg result;
    result.kind = circle.kind;
    result.role = "circle";
    result.from = name;
    result.to = name;
    result.start = GeoPosition{circle.centre.longitude, circle.centre.latitude, circle.centre.altitude};
    result.end = result.start;
    result.radiusMetres = circle.radiusMetres;
    std::optional<double> highest;
    double noDataMetres = 0.0;
    double firstNoDataAt = 0.0;
    for (const MeasuredLeg& piece : pieces) {
        const double offset = result.lengthMetres;
        result.lengthMetres += piece.lengthMetres;
        result.samples += piece.samples;
        if (piece.cappedSpacingMetres) {
            result.cappedSpacingMetres = std::max(result.cappedSpacingMetres.value_or(0.0), *piece.cappedSpacingMetres);
        }
        if (piece.leastClearance) {
            if (!result.leastClearance || *piece.leastClearance < *result.leastClearance) {
                result.leastClearance = piece.leastClearance;
                result.leastAtMetres = offset + piece.leastAtMetres;
                result.leastAt = piece.leastAt;
                result.terrainAtLeast = piece.terrainAtLeast;
            }
            highest = std::max(highest.value_or(piece.highestTerrain), piece.highestTerrain);
        }
        if (piece.uncoveredSamples > 0) {
            if (result.uncoveredSamples == 0) result.firstUncoveredAtMetres = offset + piece.firstUncoveredAtMetres;
            result.uncoveredSamples += piece.uncoveredSamples;
            result.uncoveredMetres += piece.uncoveredMetres;
            result.outsideTerrain = result.outsideTerrain || piece.outsideTerrain;
            result.onNoData = result.onNoData || piece.onNoData;
        }
        if (piece.onNoData) {
            if (noDataMetres == 0.0) firstNoDataAt = offset + piece.firstUncoveredAtMetres;
            noDataMetres += piece.uncoveredMetres;
        }
    }
    result.highestTerrain = highest.value_or(0.0);
    // Metres along the chords stated as metres along the circle flown.
    const double arc = 2.0 * kPi * circle.radiusMetres / result.lengthMetres;
    result.lengthMetres *= arc;
    result.leastAtMetres *= arc;
    result.firstUncoveredAtMetres *= arc;
    result.uncoveredMetres *= arc;
    noDataMetres *= arc;
    firstNoDataAt *= arc;
    // A circle has no ends: no-data anywhere on one that meets known terrain is a void in it.
    if (result.leastClearance && noDataMetres > 0.0) {
        result.holeMetres = noDataMetres;
        result.firstHoleAtMetres = firstNoDataAt;
    }
    return result;
}

std::vector<MeasuredLeg> withCircles(const std::vector<MeasuredLeg>& legs, const FlightPath& path,
                                     const std::vector<CircleFlown>& circles, const TerrainModel& terrain) {
    std::vector<MeasuredLeg> flown;
    flown.reserve(legs.size() + circles.size());
    std::size_t next = 0;
    for (std::size_t k = 0; k < legs.size(); ++k) {
        flown.push_back(legs[k]);
        const std::size_t arrivesAt = k < path.legs.size() ? path.legs[k].to : path.stops.size();
        for (; next < circles.size() && circles[next].stop <= arrivesAt; ++next) {
            flown.push_back(measureCircle(circles[next], path.stops[circles[next].stop].name, terrain));
        }
    }
    for (; next < circles.size(); ++next) {
        flown.push_back(measureCircle(circles[next], path.stops[circles[next].stop].name, terrain));
    }
    return flown;
}

}  // namespace firepoint::tools
