#pragma once

#include "route/PlannedRoute.h"

namespace firepoint::tools::svg {

/// East and north of a place from the fire (metres).
struct LocalMetres {
    double east;
    double north;
};

/// Whether `place` has a finite longitude and latitude, which the projection needs.
bool hasFinitePosition(const GeoPosition& place);

/// Places around a fire in metres east and north of it: a local equirectangular projection on
/// WGS 84, scaled by the ellipsoid's radii of curvature at the fire's latitude. Heights are
/// ignored. Over the few hundred metres of a loop it agrees with the geodesics to a few
/// centimetres, well under a pixel; at 5 km its directions are off by a few hundredths of a
/// degree, and the preview takes only the direction of the far origin and destination from it,
/// their distance being the geodesic one.
class LocalProjection {
public:
    /// Around `fire`, which has a finite position with a latitude inside (-90, 90) degrees.
    explicit LocalProjection(const GeoPosition& fire);

    /// `place` (finite) from the fire; longitudes the short way round, also across the
    /// antimeridian.
    LocalMetres metres(const GeoPosition& place) const;

private:
    GeoPosition fire_;
    double metresPerRadianNorth_;
    double metresPerRadianEast_;
};

}  // namespace firepoint::tools::svg
