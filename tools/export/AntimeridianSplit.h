#pragma once

#include <ogr_geometry.h>

#include <memory>
#include <vector>

#include "route/PlannedRoute.h"

namespace firepoint::tools {

/// The line through `places` as RFC 7946 wants it: a LineString, or a MultiLineString cut where
/// a leg crosses the antimeridian. Shared by OGR's GeoJSON output and the GeoJSON text written
/// directly, so that both carry the same pieces.
std::unique_ptr<OGRGeometry> splitAtAntimeridian(const std::vector<GeoPosition>& places);

}  // namespace firepoint::tools
