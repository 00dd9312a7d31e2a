#include "planning/TerrainSafety.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "flightpath/FlightPath.h"
#include "mavlink/MavlinkMission.h"
#include "planning/CircleTerrain.h"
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
    return heightText(value) + " m";
}
std::string shortMetres(double value) {
    return format("%g m", value);
}

std::string place(const vek::qor::qnt::GeoPosition& where) {
    char text[64];
    std::snprintf(text, sizeof text, "(%.7f, %.7f)", where.longitude, where.latitude);
    return text;
}

bool isCircle(const MeasuredLeg& leg) {
    return leg.radiusMetres > 0.0;
}

std::string legLabel(const MeasuredLeg& leg) {
    if (isCircle(leg)) return "circle of " + shortMetres(leg.radiusMetres) + " radius about " + leg.from;
    if (isVertical(leg.kind)) return leg.role + " over " + leg.from;
    return leg.role + " leg " + leg.from + " -> " + leg.to;
}

// "least clearance 12.30 m at 4210.0 m along it (-120.68, 38.70), flown at 702.30 m over terrain 690.00 m"
std::string leastText(const MeasuredLeg& leg) {
    std::string text = "least clearance " + clearanceText(*leg.leastClearance) + " m";
    if (!isVertical(leg.kind)) text += " at " + format("%.1f m", leg.leastAtMetres) + " along it";
    return text + " " + place(leg.leastAt) + ", flown at " + metres(leg.leastAt.height) + " over terrain " +
           metres(leg.terrainAtLeast);
}

// A glide onto the ground is judged by its own margin (see `MeasuredLeg::leastGlideMargin`).
bool isGlide(const MeasuredLeg& leg) {
    return leg.kind == FlightLegKind::LandingApproach && leg.end.height < leg.start.height;
}

// What a glide's margin may lack and still be clear: at the touchdown it is the terrain's height
// less the destination's, two numbers that agree only to their rounding there.
constexpr double kGlideRoundingMetres = 0.001;

bool below(const MeasuredLeg& leg, double minimum) {
    if (isGlide(leg)) return leg.leastGlideMargin && !(*leg.leastGlideMargin >= -kGlideRoundingMetres);
    // A clearance that is not a number is no clearance: below any minimum.
    return leg.leastClearance && !(*leg.leastClearance >= minimum);
}

// "the terrain rises 12.30 m into the glide at 840.0 m along it"
std::string glideText(const MeasuredLeg& leg) {
    return "the terrain rises " + metres(-*leg.leastGlideMargin) +
           " into the glide, or into the clearance it needs, at " + format("%.1f m", leg.glideMarginAtMetres) +
           " along it; the glide is fixed by the slope and the destination";
}

std::string coverageNote(const MeasuredLeg& leg) {
    std::string why;
    if (leg.outsideTerrain) why = "outside the terrain model";
    if (leg.onNoData) why += std::string(why.empty() ? "" : ", ") + "no terrain data";
    if (isVertical(leg.kind)) return legLabel(leg) + ": no terrain height (" + why + "): its clearance is unknown";
    return legLabel(leg) + ": no terrain height under " + format("%.1f m", leg.uncoveredMetres) + " of its " +
           format("%.1f m", leg.lengthMetres) + ", first at " + format("%.1f m", leg.firstUncoveredAtMetres) +
           " along it (" + why + "): its clearance there is unknown";
}

std::string voidText(const MeasuredLeg& leg) {
    return legLabel(leg) + ": no terrain data over " + format("%.1f m", leg.holeMetres) + " of it between known " +
           "terrain, from " + format("%.1f m", leg.firstHoleAtMetres) + " along it";
}

// The flight as its mission flies it: every leg, and a winged aircraft's circles after the legs
// that arrive at them.
std::vector<MeasuredLeg> measureFlightOf(const PlannedRoute& route, const TerrainModel& terrain,
                                         const TerrainRules& rules) {
    const MissionRequest request = missionRequestFor(route);
    const FlightPath path = flightPathOf(request);
    std::vector<MeasuredLeg> legs = measureFlight(path, terrain, rules.minClearanceMetres);
    if (!fliesOnWings(request.airframe.type)) return legs;
    const std::vector<MissionItem> items = buildMissionItems(request);
    return withCircles(legs, path, circlesFlown(request, path, items, rules.originAirborne), terrain);
}

// A stated height further than the tolerance from the terrain under it: "the fire's height
// 612.00 m is 524.00 m below the terrain under it (1136.00 m), more than the tolerance of 50 m".
struct HeightOffTheTerrain {
    bool fire = false;  // the fire's, which the route's heights are planned from
    std::string line;
};

std::vector<HeightOffTheTerrain> heightsOffTheTerrain(const PlannedRoute& route, const TerrainModel& terrain,
                                                      const TerrainRules& rules) {
    struct Stated {
        const char* what;
        const GeoPosition& place;
    };
    const Stated stated[] = {{"fire", route.fire}, {"origin", route.origin}, {"destination", route.destination}};
    std::vector<HeightOffTheTerrain> found;
    for (const Stated& s : stated) {
        if (rules.originAirborne && &s.place == &route.origin) continue;
        const TerrainSample ground = terrain.sample(s.place.longitude, s.place.latitude);
        if (ground.status != TerrainSample::Status::Ok) continue;
        const double off = s.place.height - ground.height;
        if (std::fabs(off) <= rules.heightToleranceMetres) continue;
        found.push_back(HeightOffTheTerrain{
            &s.place == &route.fire,
            std::string("the ") + s.what + "'s height " + metres(s.place.height) + " is " + metres(std::fabs(off)) +
                (off < 0.0 ? " below" : " above") + " the terrain under it (" + metres(ground.height) +
                "), more than the tolerance of " + shortMetres(rules.heightToleranceMetres) + " (--height-tolerance)"});
    }
    return found;
}

// One route's way to its verdict: what `makeRouteTerrainSafe` measured so far and has decided.
struct RouteCheck {
    PlannedRoute& route;
    const TerrainModel& terrain;
    const TerrainRules& rules;
    std::string minimum;  // the minimum clearance as messages state it
    std::vector<MeasuredLeg> legs;
    TerrainVerdict verdict;

    double minimumMetres() const { return rules.minClearanceMetres; }
    std::vector<MeasuredLeg> measure() const { return measureFlightOf(route, terrain, rules); }

    // Refuses the route as it now stands, its legs and points measured for the table.
    TerrainVerdict refuse(std::string refusal, std::vector<std::string> details) {
        verdict.refusal = std::move(refusal);
        verdict.refusalDetails = std::move(details);
        route.legs = std::move(legs);
        measureClearance(route, terrain, minimumMetres());
        return verdict;
    }
};

// What the route's own points, legs and circles lack of the minimum: the lift the worst needs
// and one line for each.
struct ShortOfMinimum {
    double lift = 0.0;
    std::vector<std::string> lines;
};

ShortOfMinimum routeShortOfMinimum(const RouteCheck& check) {
    ShortOfMinimum shortfall;
    const double minimum = check.minimumMetres();
    for (const RoutePoint& point : check.route.points) {
        const TerrainSample ground = check.terrain.sample(point.place.longitude, point.place.latitude);
        if (ground.status != TerrainSample::Status::Ok) continue;
        const double clearance = point.place.height - ground.height;
        if (clearance >= minimum) continue;
        shortfall.lift = std::max(shortfall.lift, minimum - clearance);
        shortfall.lines.push_back("point " + std::to_string(point.index) + " \"" + point.name + "\" at " +
                                  metres(point.place.height) + " over terrain " + metres(ground.height) +
                                  ": clearance " + clearanceText(clearance) + " m");
    }
    for (const MeasuredLeg& leg : check.legs) {
        if (leg.kind != FlightLegKind::Route || !below(leg, minimum)) continue;
        shortfall.lift = std::max(shortfall.lift, minimum - *leg.leastClearance);
        shortfall.lines.push_back(legLabel(leg) + ": " + leastText(leg));
    }
    return shortfall;
}

// Lifts every route point by `needed`, and by a centimetre more while a rounding error leaves a
// route leg below the minimum; false (the route as planned, refused) where that passes the
// height limit.
bool liftRoute(RouteCheck& check, double needed, std::vector<std::string>& tooLow) {
    PlannedRoute& route = check.route;
    for (const std::string& line : tooLow)
        check.verdict.notes.push_back(line + ": below the minimum of " + check.minimum);
    const std::vector<RoutePoint> planned = route.points;
    for (double raised = needed;; raised += kCentimetre) {
        for (std::size_t i = 0; i < planned.size(); ++i)
            route.points[i].place.height = planned[i].place.height + raised;
        route.liftMetres = raised;
        check.legs = check.measure();
        const bool clear = std::none_of(check.legs.begin(), check.legs.end(), [&](const MeasuredLeg& leg) {
            return leg.kind == FlightLegKind::Route && below(leg, check.minimumMetres());
        });
        if (clear || raised >= needed + kMostLiftRetries * kCentimetre) break;
    }
    double highest = 0.0;
    for (const RoutePoint& point : route.points) highest = std::max(highest, point.place.height);
    if (highest <= vek::qor::msn::kMaxHeightMetres) {
        check.verdict.notes.push_back("the whole route is lifted by " + metres(route.liftMetres) +
                                      " to clear the terrain by " + check.minimum + " (--raise-loop)");
        return true;
    }
    const std::string refusal = "the route would be lifted by " + metres(route.liftMetres) + " to " + metres(highest) +
                                " to clear the terrain by " + check.minimum + ", above the height limit of " +
                                shortMetres(vek::qor::msn::kMaxHeightMetres);
    for (std::size_t i = 0; i < planned.size(); ++i) route.points[i].place.height = planned[i].place.height;
    route.liftMetres = 0.0;
    check.verdict.notes.clear();
    check.legs = check.measure();
    check.refuse(refusal, std::move(tooLow));
    return false;
}

// Where a level arrival climbs: over the route's last point.
const std::string& lastPointName(const PlannedRoute& route, const MeasuredLeg& arrival) {
    return route.points.empty() ? arrival.from : route.points.back().name;
}

// The way there and back below the minimum: flown level over the highest terrain under it
// instead. A quadplane's level landing approach, and a winged aircraft's circle where the landing
// approach starts, rise with the arrival. False (refused) where the arrival so raised leaves no
// landing.
bool levelTransitAndArrival(RouteCheck& check) {
    bool levelled = false;
    const std::string& minimum = check.minimum;
    for (const MeasuredLeg& leg : check.legs) {
        if (!below(leg, check.minimumMetres()) || isGlide(leg)) continue;
        const bool transit = leg.kind == FlightLegKind::Transit;
        if (!transit && leg.kind != FlightLegKind::Arrival && leg.kind != FlightLegKind::LandingApproach) continue;
        const double altitude = altitudeClearing(leg.highestTerrain, check.minimumMetres());
        std::optional<double>& levelAt = transit ? check.route.transitAltitude : check.route.arrivalAltitude;
        levelAt = std::max(levelAt.value_or(altitude), altitude);
        levelled = true;
        const std::string level = "a mission flies it level at " + metres(altitude) + " or higher, " + minimum +
                                  " above its highest terrain (" + metres(leg.highestTerrain) + "), ";
        check.verdict.notes.push_back(
            legLabel(leg) + ": " + leastText(leg) + ": below the minimum of " + minimum + "; " + level +
            (transit
                 ? "climbing over the origin and descending over " + leg.to
                 : "climbing over " + lastPointName(check.route, leg) + " and descending only over the destination"));
    }
    if (!levelled) return true;
    try {
        check.legs = check.measure();
    } catch (const std::invalid_argument& error) {
        // Higher over the destination, a fixed-wing aircraft's glide may no longer fit.
        check.verdict.refusal = std::string("the arrival flown level leaves no landing: ") + error.what();
        return false;
    }
    return true;
}

// The last look at the flight as it will be flown: anything still below the minimum, voids under
// it, terrain the raster does not cover and legs sampled coarser than its cells.
void judgeFlight(RouteCheck& check) {
    std::vector<std::string> belowLines;
    std::vector<std::string> voidLines;
    for (const MeasuredLeg& leg : check.legs) {
        // Each leg's ends are a route point's or another leg's: nothing is left below the minimum.
        if (below(leg, check.minimumMetres())) {
            belowLines.push_back(legLabel(leg) + ": " + (isGlide(leg) ? glideText(leg) : leastText(leg)));
        }
        if (leg.holeMetres > 0.0) voidLines.push_back(voidText(leg));
        if (!leg.covered()) check.verdict.notes.push_back(coverageNote(leg));
        if (leg.cappedSpacingMetres) {
            check.verdict.notes.push_back(legLabel(leg) + ": sampled every " +
                                          format("%.3f m", *leg.cappedSpacingMetres) +
                                          ", coarser than the raster's cells allow for a leg this long: terrain "
                                          "narrower than that may lie between the samples");
        }
    }
    if (!belowLines.empty()) {
        check.verdict.refusal = "the flight cannot be made to clear the terrain by the minimum of " + check.minimum;
    } else if (!voidLines.empty() && !check.rules.acceptVoids) {
        check.verdict.refusal =
            "the terrain under the flight is unknown in places inside the raster's coverage (no-data cells with "
            "known terrain around them), where it may be higher than any known; --accept-voids flies it as planned";
    }
    if (!check.verdict.safe()) {
        check.verdict.refusalDetails.insert(check.verdict.refusalDetails.end(), belowLines.begin(), belowLines.end());
        if (!check.rules.acceptVoids) {
            check.verdict.refusalDetails.insert(check.verdict.refusalDetails.end(), voidLines.begin(), voidLines.end());
        }
    }
    check.route.legs = std::move(check.legs);
    const std::vector<std::string> points = measureClearance(check.route, check.terrain, check.minimumMetres());
    check.verdict.notes.insert(check.verdict.notes.end(), points.begin(), points.end());
}

}  // namespace

TerrainVerdict makeRouteTerrainSafe(PlannedRoute& route, const TerrainModel& terrain, const TerrainRules& rules) {
    RouteCheck check{route, terrain, rules, shortMetres(rules.minClearanceMetres), {}, {}};
    route.transitAltitude.reset();
    route.arrivalAltitude.reset();
    route.liftMetres = 0.0;
    route.legs.clear();

    try {
        check.legs = check.measure();
    } catch (const std::invalid_argument& error) {
        // The mission writer refuses the same flight with the same reason.
        check.verdict.notes = measureClearance(route, terrain, rules.minClearanceMetres);
        check.verdict.notes.push_back(std::string("the legs of the flight are not measured: ") + error.what());
        return check.verdict;
    }

    const std::vector<HeightOffTheTerrain> off = heightsOffTheTerrain(route, terrain, rules);
    for (const HeightOffTheTerrain& height : off) check.verdict.notes.push_back(height.line);
    const auto fireOff = std::find_if(off.begin(), off.end(), [](const HeightOffTheTerrain& h) { return h.fire; });

    // The route's own points and legs: flown where the pictures are planned, or not at all.
    ShortOfMinimum shortfall = routeShortOfMinimum(check);
    if (shortfall.lift > 0.0) {
        const double needed = roundedUpToCentimetre(shortfall.lift);
        const std::string refusal = "the route does not clear the terrain by the minimum of " + check.minimum;
        // The route is planned from the fire's height: with that one wrong, a lift would only
        // hide it, and the camera would still point at the stated height.
        if (fireOff != off.end()) {
            return check.refuse(refusal + "; " + fireOff->line +
                                    ", and the route is planned from it: state the fire's ground height, or give "
                                    "the fire without one to take the terrain's",
                                std::move(shortfall.lines));
        }
        if (!rules.raiseLoop) {
            return check.refuse(refusal + "; --raise-loop would lift it by " + metres(needed),
                                std::move(shortfall.lines));
        }
        if (!liftRoute(check, needed, shortfall.lines)) return check.verdict;
    }
    if (!levelTransitAndArrival(check)) return check.verdict;
    judgeFlight(check);
    return check.verdict;
}

}  // namespace firepoint::tools
