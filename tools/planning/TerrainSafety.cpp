#include "planning/TerrainSafety.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "flightpath/FlightPath.h"
#include "planning/LegTerrain.h"
#include "planning/RouteTerrain.h"
#include "route/RouteMission.h"
#include "vek/qor/msn/FirepointLoopCheck.h"

namespace firepoint::tools {
namespace {

// Heights and lifts are whole centimetres, rounded up.
constexpr double kCentimetre = 0.01;
// A lift that still leaves a leg a rounding error below the minimum is raised by this much again.
constexpr int kMostLiftRetries = 5;

// A hair below the next centimetre is that centimetre: 15.8 is not taken up to 15.81 for the
// binary fraction it is stored as; the callers check the result against the legs again.
double roundedUpToCentimetre(double metres) {
    return std::ceil(metres / kCentimetre - 1e-7) * kCentimetre;
}

// The least whole-centimetre altitude that is `minimum` above `terrain` as the legs measure it.
// Terrain and minimum are bounded (heights of a real surface, the option's range), so a few
// centimetres always do; the steps are counted all the same, never left to a value's size.
double altitudeClearing(double terrain, double minimum) {
    double altitude = roundedUpToCentimetre(terrain + minimum);
    for (int step = 0; step < kMostLiftRetries && altitude - terrain < minimum; ++step) altitude += kCentimetre;
    return altitude;
}

std::string format(const char* pattern, double value) {
    char text[48];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string metres(double value) {
    return clearanceText(value) + " m";
}
std::string shortMetres(double value) {
    return format("%g m", value);
}

std::string place(const vek::qor::qnt::GeoPosition& where) {
    char text[64];
    std::snprintf(text, sizeof text, "(%.7f, %.7f)", where.longitude, where.latitude);
    return text;
}

std::string legLabel(const LegClearance& leg) {
    if (isVertical(leg.kind)) return leg.role + " over " + leg.from;
    return leg.role + " leg " + leg.from + " -> " + leg.to;
}

// "least clearance 12.30 m at 4210.0 m along it (-120.68, 38.70), flown at 702.30 m over terrain 690.00 m"
std::string leastText(const LegClearance& leg) {
    std::string text = "least clearance " + metres(*leg.leastClearance);
    if (!isVertical(leg.kind)) text += " at " + format("%.1f m", leg.leastAtMetres) + " along it";
    return text + " " + place(leg.leastAt) + ", flown at " + metres(leg.leastAt.height) + " over terrain " +
           metres(leg.terrainAtLeast);
}

// A glide onto the ground is judged by its own margin (see `LegClearance::leastGlideMargin`).
bool isGlide(const LegClearance& leg) {
    return leg.kind == FlightLegKind::LandingApproach && leg.end.height < leg.start.height;
}

bool below(const LegClearance& leg, double minimum) {
    if (isGlide(leg)) return leg.leastGlideMargin && !(*leg.leastGlideMargin >= 0.0);
    // A clearance that is not a number is no clearance: below any minimum.
    return leg.leastClearance && !(*leg.leastClearance >= minimum);
}

// "the terrain rises 12.30 m into the glide at 840.0 m along it"
std::string glideText(const LegClearance& leg) {
    return "the terrain rises " + metres(-*leg.leastGlideMargin) +
           " into the glide, or into the clearance it needs, at " + format("%.1f m", leg.glideMarginAtMetres) +
           " along it; the glide is fixed by the slope and the destination";
}

std::string coverageNote(const LegClearance& leg) {
    std::string why;
    if (leg.outsideTerrain) why = "outside the terrain model";
    if (leg.onNoData) why += std::string(why.empty() ? "" : ", ") + "no terrain data";
    if (isVertical(leg.kind)) return legLabel(leg) + ": no terrain height (" + why + "): its clearance is unknown";
    return legLabel(leg) + ": no terrain height under " + format("%.1f m", leg.uncoveredMetres) + " of its " +
           format("%.1f m", leg.lengthMetres) + ", first at " + format("%.1f m", leg.firstUncoveredAtMetres) +
           " along it (" + why + "): its clearance there is unknown";
}

std::vector<LegClearance> measureFlightOf(const PlannedRoute& route, const TerrainModel& terrain, double minimum) {
    return measureFlight(flightPathOf(missionRequestFor(route)), terrain, minimum);
}

}  // namespace

TerrainVerdict makeRouteTerrainSafe(PlannedRoute& route, const TerrainModel& terrain, double minClearanceMetres,
                                    bool raiseLoop) {
    TerrainVerdict verdict;
    const std::string minimum = shortMetres(minClearanceMetres);
    route.transitAltitude.reset();
    route.arrivalAltitude.reset();
    route.liftMetres = 0.0;
    route.legs.clear();

    std::vector<LegClearance> legs;
    try {
        legs = measureFlightOf(route, terrain, minClearanceMetres);
    } catch (const std::invalid_argument& error) {
        // The mission writer refuses the same flight with the same reason.
        verdict.notes = measureClearance(route, terrain, minClearanceMetres);
        verdict.notes.push_back(std::string("the legs of the flight are not measured: ") + error.what());
        return verdict;
    }

    // The route's own points and legs: flown where the pictures are planned, or not at all.
    double lift = 0.0;
    std::vector<std::string> tooLow;
    for (const RoutePoint& point : route.points) {
        const TerrainSample ground = terrain.sample(point.place.longitude, point.place.latitude);
        if (ground.status != TerrainSample::Status::Ok) continue;
        const double clearance = point.place.height - ground.height;
        if (clearance >= minClearanceMetres) continue;
        lift = std::max(lift, minClearanceMetres - clearance);
        tooLow.push_back("point " + std::to_string(point.index) + " \"" + point.name + "\" at " +
                         metres(point.place.height) + " over terrain " + metres(ground.height) + ": clearance " +
                         metres(clearance));
    }
    for (const LegClearance& leg : legs) {
        if (leg.kind != FlightLegKind::Route || !below(leg, minClearanceMetres)) continue;
        lift = std::max(lift, minClearanceMetres - *leg.leastClearance);
        tooLow.push_back(legLabel(leg) + ": " + leastText(leg));
    }
    if (lift > 0.0) {
        const double needed = roundedUpToCentimetre(lift);
        if (!raiseLoop) {
            verdict.refusal = "the route does not clear the terrain by the minimum of " + minimum +
                              "; --raise-loop would lift it by " + metres(needed);
            verdict.refusalDetails = std::move(tooLow);
            route.legs = std::move(legs);
            measureClearance(route, terrain, minClearanceMetres);
            return verdict;
        }
        for (std::string& line : tooLow) verdict.notes.push_back(line + ": below the minimum of " + minimum);
        const std::vector<RoutePoint> planned = route.points;
        for (double raised = needed;; raised += kCentimetre) {
            for (std::size_t i = 0; i < planned.size(); ++i) {
                route.points[i].place.height = planned[i].place.height + raised;
            }
            route.liftMetres = raised;
            legs = measureFlightOf(route, terrain, minClearanceMetres);
            const bool clear = std::none_of(legs.begin(), legs.end(), [&](const LegClearance& leg) {
                return leg.kind == FlightLegKind::Route && below(leg, minClearanceMetres);
            });
            if (clear || raised >= needed + kMostLiftRetries * kCentimetre) break;
        }
        double highest = 0.0;
        for (const RoutePoint& point : route.points) highest = std::max(highest, point.place.height);
        if (!(highest <= vek::qor::msn::kMaxHeightMetres)) {
            verdict.refusal = "the route would be lifted by " + metres(route.liftMetres) + " to " + metres(highest) +
                              " to clear the terrain by " + minimum + ", above the height limit of " +
                              shortMetres(vek::qor::msn::kMaxHeightMetres);
            for (std::size_t i = 0; i < planned.size(); ++i) route.points[i].place.height = planned[i].place.height;
            route.liftMetres = 0.0;
            verdict.refusalDetails = std::move(tooLow);
            verdict.notes.clear();
            route.legs = measureFlightOf(route, terrain, minClearanceMetres);
            measureClearance(route, terrain, minClearanceMetres);
            return verdict;
        }
        verdict.notes.push_back("the whole route is lifted by " + metres(route.liftMetres) +
                                " to clear the terrain by " + minimum + " (--raise-loop)");
    }

    // The way there and back: level over the highest terrain under it instead. A quadplane's
    // level landing approach rises with the arrival.
    bool levelled = false;
    for (const LegClearance& leg : legs) {
        if (!below(leg, minClearanceMetres) || isGlide(leg)) continue;
        const bool transit = leg.kind == FlightLegKind::Transit;
        if (!transit && leg.kind != FlightLegKind::Arrival && leg.kind != FlightLegKind::LandingApproach) continue;
        const double altitude = altitudeClearing(leg.highestTerrain, minClearanceMetres);
        std::optional<double>& levelAt = transit ? route.transitAltitude : route.arrivalAltitude;
        levelAt = std::max(levelAt.value_or(altitude), altitude);
        levelled = true;
        const std::string level = "a mission flies it level at " + metres(altitude) + " or higher, " + minimum +
                                  " above its highest terrain (" + metres(leg.highestTerrain) + "), ";
        verdict.notes.push_back(legLabel(leg) + ": " + leastText(leg) + ": below the minimum of " + minimum + "; " +
                                level +
                                (transit ? "climbing over the origin and descending over " + leg.to
                                         : "climbing over " + leg.from + " and descending only over the destination"));
    }
    if (levelled) {
        try {
            legs = measureFlightOf(route, terrain, minClearanceMetres);
        } catch (const std::invalid_argument& error) {
            // Higher over the destination, a fixed-wing aircraft's glide may no longer fit.
            verdict.refusal = std::string("the arrival flown level leaves no landing: ") + error.what();
            return verdict;
        }
    }

    for (const LegClearance& leg : legs) {
        // Each leg's ends are a route point's or another leg's: nothing is left below the minimum.
        if (below(leg, minClearanceMetres)) {
            verdict.refusal = "the flight cannot be made to clear the terrain by the minimum of " + minimum;
            verdict.refusalDetails.push_back(legLabel(leg) + ": " + (isGlide(leg) ? glideText(leg) : leastText(leg)));
        }
        if (!leg.covered()) verdict.notes.push_back(coverageNote(leg));
        if (leg.cappedSpacingMetres) {
            verdict.notes.push_back(legLabel(leg) + ": sampled every " + format("%.3f m", *leg.cappedSpacingMetres) +
                                    ", coarser than the raster's cells allow for a leg this long: terrain narrower "
                                    "than that may lie between the samples");
        }
    }
    route.legs = std::move(legs);
    const std::vector<std::string> points = measureClearance(route, terrain, minClearanceMetres);
    verdict.notes.insert(verdict.notes.end(), points.begin(), points.end());
    return verdict;
}

}  // namespace firepoint::tools
