#pragma once

#include <string>
#include <vector>

#include "planning/RouteTerrain.h"
#include "route/PlannedRoute.h"
#include "terrain/TerrainModel.h"

namespace firepoint::tools {

/// How far (metres) a stated height of the fire, the origin or the destination may lie from the
/// terrain under it before the route is refused: a stated height and a terrain model each hold
/// to some metres (an elevation model's heights to about 10-20 m), while hundreds of metres mean
/// that one of them is not the ground.
constexpr double kDefaultHeightToleranceMetres = 50.0;

/// What a route must keep to against the terrain, and what may be done to make it.
struct TerrainRules {
    /// Metres every leg and circle keeps above the terrain.
    double minClearanceMetres = kDefaultMinClearanceMetres;
    /// Lift a route that does not clear the terrain as a whole rather than refuse it.
    bool raiseLoop = false;
    /// Fly legs and circles over voids in the raster (no-data cells with known terrain around
    /// them) as planned, named, rather than refuse the route.
    bool acceptVoids = false;
    /// Metres a stated height of the fire, origin or destination may differ from the terrain.
    double heightToleranceMetres = kDefaultHeightToleranceMetres;
    /// The origin is a point the aircraft already flies over (a fire's closing point in a
    /// sortie), not its ground: its height is not the terrain's, and a winged aircraft circles up
    /// from there.
    bool originAirborne = false;
};

/// What the terrain made of a route.
struct TerrainVerdict {
    /// Why the route cannot be flown as planned; empty when it can.
    std::string refusal;
    /// The route's points and legs that do not clear the terrain, with their heights and the
    /// terrain's, one line each.
    std::vector<std::string> refusalDetails;
    /// One line each to warn about: legs below the minimum clearance and what the mission does
    /// instead, the route's lift, legs and points without terrain heights.
    std::vector<std::string> notes;

    bool safe() const noexcept { return refusal.empty(); }
};

/// Makes the flight of `route` clear `terrain` by `rules.minClearanceMetres` on every leg and
/// every circle a winged aircraft flies (see `circlesFlown`) over covered terrain, and records its
/// points', legs' and circles' clearances in it.
///
/// A stated height of the fire, the origin (unless airborne) or the destination further than
/// `rules.heightToleranceMetres` from the terrain under it is named with both heights. The
/// route's own points, legs and circles (from the pre-point to the closing point) are flown at the
/// height the photographs are planned for: where one of them does not clear, the route is
/// refused, unless `rules.raiseLoop`, which lifts every route point by what the worst one needs
/// (to the next centimetre); with the fire's own height off the terrain no lift is made or
/// offered, and the refusal names the two heights. A transit, an
/// arrival or the landing approach's circle that does not clear is flown level, high enough over
/// the highest terrain under it (`PlannedRoute::transitAltitude`, `arrivalAltitude`). Terrain the
/// raster does not cover is named, and never taken for clear; a void inside its coverage under a
/// leg or circle refuses the route unless `rules.acceptVoids`.
TerrainVerdict makeRouteTerrainSafe(PlannedRoute& route, const TerrainModel& terrain, const TerrainRules& rules);

}  // namespace firepoint::tools
