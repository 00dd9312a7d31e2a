// GeoSpheroid's geodesic solvers: GeographicLib's direct and inverse problems, on the
// geographic positions of the grid points.
#include "vek/qor/qnt/GeoSpheroid.h"

#include <GeographicLib/Constants.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/Math.hpp>

#include <optional>

namespace vek::qor::qnt {
namespace {

using GeographicLib::Geodesic;

// Building a Geodesic expands its series coefficients; the WGS 84 one is built once, others
// per call into the caller's storage.
const Geodesic& geodesicFor(double equatorialRadius, std::optional<Geodesic>& other) {
    if (equatorialRadius == GeoSpheroid::kWgs84EquatorialRadius) return Geodesic::WGS84();
    return other.emplace(equatorialRadius, GeographicLib::Constants::WGS84_f());
}

}  // namespace

Coordinate GeoSpheroid::solveDestination(const Coordinate& start, double distance, double bearing,
                                         double height) const {
    Coordinate result(start.x, start.y, start.z + height, start.m);
    // Exactly 0 stays put: the grid round trip would move the point by rounding.
    if (distance == 0.0) return result;
    std::optional<Geodesic> other;
    const Geodesic& geodesic = geodesicFor(equatorialRadius_, other);
    const GeoPosition from = toGeographic(start);
    double latitude = 0.0;
    double longitude = 0.0;
    double unused = 0.0;
    // Unrolled longitudes keep the grid continuous across the antimeridian.
    geodesic.GenDirect(from.latitude, from.longitude, bearing, false, distance,
                       Geodesic::LATITUDE | Geodesic::LONGITUDE | Geodesic::LONG_UNROLL, latitude,
                       longitude, unused, unused, unused, unused, unused, unused);
    const Coordinate reached = fromGeographic(longitude, latitude, result.z);
    result.x = reached.x;
    result.y = reached.y;
    return result;
}

double GeoSpheroid::solveDistance(const Coordinate& from, const Coordinate& to) const {
    std::optional<Geodesic> other;
    const Geodesic& geodesic = geodesicFor(equatorialRadius_, other);
    const GeoPosition start = toGeographic(from);
    const GeoPosition end = toGeographic(to);
    double distance = GeographicLib::Math::NaN();
    geodesic.Inverse(start.latitude, start.longitude, end.latitude, end.longitude, distance);
    return distance;
}

}  // namespace vek::qor::qnt
