#include "vek/qor/qnt/GeoSpheroid.h"

#include <GeographicLib/Constants.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/Math.hpp>

#include <cmath>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace vek::qor::qnt {
namespace {

using GeographicLib::Geodesic;
using GeographicLib::Math;

const double kFlattening = GeographicLib::Constants::WGS84_f();
const double kEccentricity = std::sqrt(kFlattening * (2.0 - kFlattening));

// Building a Geodesic expands its series coefficients; the WGS 84 one is built once, others
// per call into the caller's storage.
const Geodesic& geodesicFor(double equatorialRadius, std::optional<Geodesic>& other) {
    if (equatorialRadius == GeoSpheroid::kWgs84EquatorialRadius) return Geodesic::WGS84();
    return other.emplace(equatorialRadius, kFlattening);
}

double latitudeOf(double northing, double a) {
    return Math::atand(Math::tauf(std::sinh(northing / a), kEccentricity));
}

double longitudeOf(double easting, double a) { return easting / a / Math::degree(); }

double eastingOf(double longitude, double a) { return a * longitude * Math::degree(); }

double northingOf(double latitude, double a) {
    if (std::abs(latitude) >= 90.0) {
        std::ostringstream message;
        message.precision(17);
        message << "latitude " << latitude << " is outside (-90, 90)";
        throw std::domain_error(message.str());
    }
    return a * std::asinh(Math::taupf(Math::tand(latitude), kEccentricity));
}

thread_local ScopedGeodesyOverride* installedOverride = nullptr;

}  // namespace

GeoSpheroid::GeoSpheroid(double equatorialRadius) : equatorialRadius_(equatorialRadius) {
    if (!(equatorialRadius > 0.0) || !std::isfinite(equatorialRadius)) {
        throw std::invalid_argument("equatorial radius must be positive and finite");
    }
}

Coordinate GeoSpheroid::getDestination(const Coordinate& start, double distance, double bearing,
                                       double height) const {
    if (ScopedGeodesyOverride* override = ScopedGeodesyOverride::current()) {
        return override->destination(*this, start, distance, bearing, height);
    }
    return ScopedGeodesyOverride::solveDestination(*this, start, distance, bearing, height);
}

double GeoSpheroid::getDistance(const Coordinate& from, const Coordinate& to) const {
    if (ScopedGeodesyOverride* override = ScopedGeodesyOverride::current()) {
        return override->distance(*this, from, to);
    }
    return ScopedGeodesyOverride::solveDistance(*this, from, to);
}

Coordinate GeoSpheroid::fromGeographic(double longitude, double latitude, double height) const {
    return Coordinate(eastingOf(longitude, equatorialRadius_),
                      northingOf(latitude, equatorialRadius_), height, kHostMeasure);
}

GeoPosition GeoSpheroid::toGeographic(const Coordinate& position) const {
    return GeoPosition{longitudeOf(position.x, equatorialRadius_),
                       latitudeOf(position.y, equatorialRadius_), position.z};
}

ScopedGeodesyOverride::ScopedGeodesyOverride() : previous_(installedOverride) {
    installedOverride = this;
}

ScopedGeodesyOverride::~ScopedGeodesyOverride() { installedOverride = previous_; }

ScopedGeodesyOverride* ScopedGeodesyOverride::current() noexcept { return installedOverride; }

Coordinate ScopedGeodesyOverride::solveDestination(const GeoSpheroid& spheroid,
                                                   const Coordinate& start, double distance,
                                                   double bearing, double height) {
    const double a = spheroid.equatorialRadius();
    Coordinate result(start.x, start.y, start.z + height, start.m);
    // Exactly 0 stays put: the grid round trip would move the point by rounding.
    if (distance == 0.0) return result;
    std::optional<Geodesic> other;
    const Geodesic& geodesic = geodesicFor(a, other);
    double latitude = 0.0;
    double longitude = 0.0;
    double unused = 0.0;
    // Unrolled longitudes keep the grid continuous across the antimeridian.
    geodesic.GenDirect(latitudeOf(start.y, a), longitudeOf(start.x, a), bearing, false, distance,
                       Geodesic::LATITUDE | Geodesic::LONGITUDE | Geodesic::LONG_UNROLL,
                       latitude, longitude, unused, unused, unused, unused, unused, unused);
    result.x = eastingOf(longitude, a);
    result.y = northingOf(latitude, a);
    return result;
}

double ScopedGeodesyOverride::solveDistance(const GeoSpheroid& spheroid, const Coordinate& from,
                                            const Coordinate& to) {
    const double a = spheroid.equatorialRadius();
    std::optional<Geodesic> other;
    const Geodesic& geodesic = geodesicFor(a, other);
    double distance = Math::NaN();
    geodesic.Inverse(latitudeOf(from.y, a), longitudeOf(from.x, a), latitudeOf(to.y, a),
                     longitudeOf(to.x, a), distance);
    return distance;
}

}  // namespace vek::qor::qnt
