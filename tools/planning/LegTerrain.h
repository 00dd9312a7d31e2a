#pragma once

#include <vector>

#include "flightpath/FlightPath.h"
#include "planning/RouteTerrain.h"
#include "route/MeasuredLeg.h"
#include "terrain/TerrainModel.h"

namespace firepoint::tools {

/// Measures every leg of `path` against `terrain`, in flight order (see `MeasuredLeg`). Each
/// straight leg is sampled along its WGS 84 geodesic, over the part of it that comes within a cell
/// of the raster, wherever it crosses a line between cell centres and in the middle of each span
/// between two crossings (so at most half a cell apart along either of the raster's axes), so that
/// no cell under it is passed over and no crest between centres is cut; samples lie within 1/256 of a cell of the geodesic. The part beyond the
/// raster costs nothing and is counted as without terrain. However fine the raster and long the
/// leg, a leg takes at most 20 000 regular samples (and the crossings beside them): where that is
/// too few for half a cell, they lie evenly over the covered part, and terrain narrower than their
/// spacing may lie between them (`MeasuredLeg::sampleSpacingMetres` says so). Heights are the
/// terrain model's bilinear ones, the flown height changes evenly along the leg. Route legs are
/// named for the fire-point route `path` flies: from the pre-point and the point over the fire
/// "approach", then "loop", the last one "closing". A glide onto the ground gets its
/// `leastGlideMargin` against `minClearanceMetres`.
std::vector<MeasuredLeg> measureFlight(const FlightPath& path, const TerrainModel& terrain,
                                       double minClearanceMetres = kDefaultMinClearanceMetres);

}  // namespace firepoint::tools
