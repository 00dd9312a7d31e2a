/*
 * Turns longitudes and latitudes into metres east and north of a fire: the constructor fixes two
 * scales from the fire's latitude, and each conversion multiplies differences in degrees by them.
 */
#include "preview/svg/LocalProjection.h"

#include <GeographicLib/Ellipsoid.hpp>
#include <GeographicLib/Math.hpp>

#include <cmath>

namespace firepoint::tools::svg {

using GeographicLib::Ellipsoid;
using GeographicLib::Math;

bool hasFinitePosition(const GeoPosition& place) {
    return std::isfinite(place.longitude) && std::isfinite(place.latitude);
}

LocalProjection::LocalProjection(const GeoPosition& fire)
        : fire_(fire),
          metresPerRadianNorth_(Ellipsoid::WGS84().MeridionalCurvatureRadius(fire.latitude)),
          // The radius of the fire's parallel: the prime vertical's radius of curvature times cos φ.
          metresPerRadianEast_(Ellipsoid::WGS84().CircleRadius(fire.latitude)) {}

LocalMetres LocalProjection::metres(const GeoPosition& place) const {
    // AngDiff takes the short way round: from 179.9 to -179.9 it gives 0.2 degrees east, where
    // plain subtraction would give -359.8.
    const double east = Math::AngDiff(fire_.longitude, place.longitude);
    return LocalMetres{east * Math::degree() * metresPerRadianEast_,
                       (place.latitude - fire_.latitude) * Math::degree() * metresPerRadianNorth_};
}

}  // namespace firepoint::tools::svg
