#pragma once

#include <vector>

#include "mavlink/FlightPath.h"
#include "route/LegClearance.h"
#include "terrain/TerrainModel.h"

namespace firepoint::tools {

/// Measures every leg of `path` against `terrain`, in flight order (see `LegClearance`). Each
/// straight leg is sampled along its WGS 84 geodesic at steps of half the raster's shortest cell
/// side on the ground (the least of the leg's ends and middle), and wherever it crosses a line
/// between cell centres, so that no cell under it is passed over and no crest between centres
/// is cut; heights are the terrain model's bilinear ones, the flown height changes evenly along
/// the leg. Route legs are named for the fire-point route `path` flies: from the pre-point and
/// the point over the fire "approach", then "loop", the last one "closing".
std::vector<LegClearance> measureFlight(const FlightPath& path, const TerrainModel& terrain);

}  // namespace firepoint::tools
