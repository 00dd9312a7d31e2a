#pragma once

#include <string>
#include <vector>

#include "route/PlannedRoute.h"
#include "terrain/TerrainModel.h"

namespace firepoint::tools {

/// The least clearance (metres) a route point may have above the terrain before it is named.
constexpr double kDefaultMinClearanceMetres = 30.0;
/// The most clearance a route may be asked to keep (metres): with terrain no higher than 9 000 m
/// it keeps a route that has to be lifted below the 20 000 m height limit. A negative minimum
/// would let a leg cut through the terrain.
constexpr double kMaxMinClearanceMetres = 10000.0;

/// Measures every point of `route` against `terrain`: its clearance is the point's height minus
/// the terrain's height below it (metres, both in the raster's vertical datum as the route's
/// heights are given). Returns one line for each point that needs a look: one whose clearance is
/// below `minClearanceMetres`, and one the terrain has no height for (its clearance stays empty
/// and the line says why), e.g. `point 3 "rtCor": clearance 12.50 m is below the minimum of 30 m`.
std::vector<std::string> measureClearance(PlannedRoute& route, const TerrainModel& terrain, double minClearanceMetres);

}  // namespace firepoint::tools
