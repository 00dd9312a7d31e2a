#pragma once

#include <string>
#include <vector>

#include "route/PlannedRoute.h"
#include "terrain/TerrainModel.h"

namespace firepoint::tools {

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

/// Makes the flight of `route` clear `terrain` by `minClearanceMetres` on every leg over covered
/// terrain, and records its points' and legs' clearances in it.
///
/// The route's own points and legs (from the pre-point to the closing point) are flown at the
/// height the photographs are planned for: where one of them does not clear, the route is
/// refused, unless `raiseLoop`, which lifts every route point by what the worst one needs (to the
/// next centimetre). A transit or an arrival that does not clear is flown level, high enough
/// over the highest terrain under it (`PlannedRoute::transitAltitude`, `arrivalAltitude`).
/// Terrain the raster does not cover is named, and never taken for clear.
TerrainVerdict makeRouteTerrainSafe(PlannedRoute& route, const TerrainModel& terrain, double minClearanceMetres,
                                    bool raiseLoop);

}  // namespace firepoint::tools
