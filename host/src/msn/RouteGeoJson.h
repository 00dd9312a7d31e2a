#pragma once

#include <cpl_string.h>

#include "vek/qor/msn/Route.h"
#include "vek/qor/qnt/GeoSpheroid.h"

namespace vek::qor::msn {

/// Writes `route` to `path` as an RFC 7946 FeatureCollection of points. The file appears
/// whole or not at all. Throws `std::runtime_error` naming the path when it cannot be written.
void writeRouteGeoJson(const Route& route, const qnt::GeoSpheroid& spheroid, const CPLString& path);

}  // namespace vek::qor::msn
