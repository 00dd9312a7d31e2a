#pragma once

#include <ogr_geometry.h>

#include <memory>
#include <vector>

#include "route/PlannedRoute.h"

namespace firepoint::tools {

/// The pieces of the line through `places` on either side of the antimeridian, as RFC 7946
/// wants lines: one piece, the places themselves, where no leg crosses it; else a piece ending
/// at ±180° on each crossing leg and the next beginning on the other side, the added point's
/// latitude and height in proportion to the longitude (RFC 7946 lines run straight in longitude
/// and latitude). One empty piece for no places.
std::vector<std::vector<GeoPosition>> antimeridianPieces(const std::vector<GeoPosition>& places);

/// The line through `places` as a LineString, or a MultiLineString of its `antimeridianPieces`
/// where a leg crosses the antimeridian. Shared by OGR's outputs and the GeoJSON text written
/// directly, so that both carry the same pieces.
std::unique_ptr<OGRGeometry> splitAtAntimeridian(const std::vector<GeoPosition>& places);

}  // namespace firepoint::tools
