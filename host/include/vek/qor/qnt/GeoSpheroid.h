#pragma once

#include "vek/qor/Coordinate.h"
#include "vek/qor/Export.h"
#include "vek/qor/qnt/GeoPosition.h"

namespace vek::qor::qnt {

/// Geodesy on the WGS 84 ellipsoid, with positions on the World Mercator grid (EPSG:3395).
///
/// Geodesics are solved with GeographicLib's series, accurate to about 15 nm; the grid is the
/// ellipsoidal Mercator, x = a·λ, y = a·asinh(τ′), exact to rounding. The one stored value is
/// the equatorial radius; the flattening is always WGS 84's. NaN in gives NaN out; nothing is
/// rounded or clamped.
///
/// `getDestination` and `getDistance` are what planners call, and link by their non-const
/// signatures: a `ScopedGeodesyOverride` installed on the calling thread answers them,
/// otherwise the const solvers `solveDestination` and `solveDistance` do, which always compute.
class VEK_QNT_API GeoSpheroid {
public:
    static constexpr double kWgs84EquatorialRadius = 6378137.0;

    /// @param[in] equatorialRadius the ellipsoid's equatorial radius (metres, positive and
    ///   finite). Throws `std::invalid_argument` otherwise.
    explicit GeoSpheroid(double equatorialRadius = kWgs84EquatorialRadius);
    GeoSpheroid(const GeoSpheroid& other) = default;

    VEK_IN_PLACE GeoSpheroid& operator=(const GeoSpheroid& other) {
        equatorialRadius_ = other.equatorialRadius_;
        return *this;
    }

    /// The equatorial radius (metres).
    VEK_IN_PLACE double equatorialRadius() const noexcept { return equatorialRadius_; }

    /// The direct geodesic problem: where a geodesic from `start` ends.
    ///
    /// @param[in] start the point of departure (grid).
    /// @param[in] distance length of the geodesic (metres); it may be negative.
    /// @param[in] bearing azimuth at `start` (degrees clockwise from north, any value).
    /// @param[in] height added to the start's height (metres).
    /// @return the point reached (grid), with z = start.z + `height` and m = start.m; for a
    ///   distance of exactly 0 start's x and y unchanged.
    ///
    /// Throws `std::domain_error` when the geodesic ends on a pole, which the grid cannot hold.
    Coordinate getDestination(const Coordinate& start, double distance, double bearing,
                              double height);

    /// The inverse geodesic problem: how far apart two points are.
    ///
    /// @param[in] from, to the two points (grid); heights and measures are ignored.
    /// @return the length of the shortest geodesic between them (metres).
    double getDistance(const Coordinate& from, const Coordinate& to);

    /// `getDestination` solved on this ellipsoid, never answered by an override.
    Coordinate solveDestination(const Coordinate& start, double distance, double bearing,
                                double height) const;

    /// `getDistance` solved on this ellipsoid, never answered by an override.
    double solveDistance(const Coordinate& from, const Coordinate& to) const;

    /// Grid position of a geographic one.
    ///
    /// @param[in] longitude (degrees, any value: the grid is not wrapped).
    /// @param[in] latitude (degrees, inside (-90, 90)).
    /// @param[in] height (metres).
    /// @return the grid position, with z = `height` and m the host's measure.
    ///
    /// Throws `std::domain_error` for a latitude at or beyond a pole.
    Coordinate fromGeographic(double longitude, double latitude, double height) const;

    /// Geographic position of a grid one.
    ///
    /// @param[in] position (grid).
    /// @return its longitude (degrees, unwrapped as the grid is), latitude (degrees) and, as
    ///   the height, its z (metres).
    GeoPosition toGeographic(const Coordinate& position) const;

private:
    double equatorialRadius_;
};

}  // namespace vek::qor::qnt
