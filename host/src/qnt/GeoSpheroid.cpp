/*
 * Maps longitude and latitude to a Mercator grid on an ellipsoid with the given equatorial radius
 * and WGS 84 flattening, and back. Distance and destination queries go first to the current
 * ScopedGeodesyOverride, if there is one, and otherwise to the solvers, which use both
 * conversions.
 */
#include "vek/qor/qnt/GeoSpheroid.h"

#include <GeographicLib/Constants.hpp>
#include <GeographicLib/Math.hpp>

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "vek/qor/qnt/ScopedGeodesyOverride.h"

namespace vek::qor::qnt {
namespace {

using GeographicLib::Math;

const double kFlattening = GeographicLib::Constants::WGS84_f();
const double kEccentricity = std::sqrt(kFlattening * (2.0 - kFlattening));

}  // namespace

GeoSpheroid::GeoSpheroid(double equatorialRadius) : equatorialRadius_(equatorialRadius) {
    // The negated comparison also rejects NaN, which a plain "<= 0" test would let through.
    if (!(equatorialRadius > 0.0) || !std::isfinite(equatorialRadius)) {
        throw std::invalid_argument("equatorial radius must be positive and finite");
    }
}

Coordinate GeoSpheroid::getDestination(const Coordinate& start, double distance, double bearing,
                                       double height) {
    if (ScopedGeodesyOverride* override = ScopedGeodesyOverride::current()) {
        return override->destination(*this, start, distance, bearing, height);
    }
    return solveDestination(start, distance, bearing, height);
}

double GeoSpheroid::getDistance(const Coordinate& from, const Coordinate& to) {
    if (ScopedGeodesyOverride* override = ScopedGeodesyOverride::current()) {
        return override->distance(*this, from, to);
    }
    return solveDistance(from, to);
}

Coordinate GeoSpheroid::fromGeographic(double longitude, double latitude, double height) const {
    // The grid's y grows without bound towards the poles, so they have no grid position.
    if (std::abs(latitude) >= 90.0) {
        std::ostringstream message;
        message.precision(17);
        message << "latitude " << latitude << " is outside (-90, 90)";
        throw std::domain_error(message.str());
    }
    const double a = equatorialRadius_;
    // Longitude scales linearly: 180 degrees gives x = a * pi. For y, taupf turns the tangent of
    // the geographic latitude into that of the conformal latitude, and asinh stretches it.
    return Coordinate(a * longitude * Math::degree(),
                      a * std::asinh(Math::taupf(Math::tand(latitude), kEccentricity)), height,
                      kHostMeasure);
}

GeoPosition GeoSpheroid::toGeographic(const Coordinate& position) const {
    const double a = equatorialRadius_;
    // Inverts fromGeographic step by step. Longitude is not wrapped, so x beyond a * pi gives more
    // than 180 degrees.
    return GeoPosition{position.x / a / Math::degree(),
                       Math::atand(Math::tauf(std::sinh(position.y / a), kEccentricity)),
                       position.z};
}

}  // namespace vek::qor::qnt
