#pragma once

#include "vek/qor/Coordinate.h"
#include "vek/qor/Export.h"

namespace vek::qor::qnt {

/// A position in longitude, latitude (degrees) and height (metres).
struct GeoPosition {
    double longitude;
    double latitude;
    double height;
};

/// Geodesy on the WGS 84 ellipsoid, with positions on the World Mercator grid (EPSG:3395).
///
/// Geodesics are solved with GeographicLib's series, accurate to about 15 nm; the grid is the
/// ellipsoidal Mercator, x = a·λ, y = a·asinh(τ′), exact to rounding. The one stored value is
/// the equatorial radius; the flattening is always WGS 84's. NaN in gives NaN out; nothing is
/// rounded or clamped.
class VEK_QNT_API GeoSpheroid {
public:
    static constexpr double kWgs84EquatorialRadius = 6378137.0;

    /// `equatorialRadius` (metres, positive and finite).
    explicit GeoSpheroid(double equatorialRadius = kWgs84EquatorialRadius);
    GeoSpheroid(const GeoSpheroid& other) = default;

    GeoSpheroid& operator=(const GeoSpheroid& other) {
        equatorialRadius_ = other.equatorialRadius_;
        return *this;
    }

    double equatorialRadius() const noexcept { return equatorialRadius_; }

    /// The point reached from `start` after `distance` (metres, may be negative) along
    /// `bearing` (degrees clockwise from north). The result's z is start.z + `height`
    /// (metres) and its m is start.m; a distance of exactly 0 keeps start's x and y.
    /// Throws `std::domain_error` when the geodesic ends on a pole, which the grid cannot hold.
    Coordinate getDestination(const Coordinate& start, double distance, double bearing,
                              double height) const;

    /// The geodesic distance (metres) between the places of `from` and `to`; heights ignored.
    double getDistance(const Coordinate& from, const Coordinate& to) const;

    /// Grid position of a geographic one. `longitude` (degrees, any value: the grid is not
    /// wrapped), `latitude` (degrees, inside (-90, 90)), `height` (metres) becomes z; m is
    /// the host's measure. Throws `std::domain_error` for a latitude at or beyond a pole.
    Coordinate fromGeographic(double longitude, double latitude, double height) const;

    /// Geographic position of a grid one; z becomes the height.
    GeoPosition toGeographic(const Coordinate& position) const;

private:
    double equatorialRadius_;
};

/// Replaces the geodesy of every `GeoSpheroid` call made on the installing thread while
/// installed, so that tests can record and script the calls a planner makes. Instances nest:
/// the newest one answers and the previous one is back once it is gone.
class VEK_QNT_API ScopedGeodesyOverride {
public:
    ScopedGeodesyOverride();
    virtual ~ScopedGeodesyOverride();
    ScopedGeodesyOverride(const ScopedGeodesyOverride&) = delete;
    ScopedGeodesyOverride& operator=(const ScopedGeodesyOverride&) = delete;

    virtual Coordinate destination(const GeoSpheroid& spheroid, const Coordinate& start,
                                   double distance, double bearing, double height) = 0;
    virtual double distance(const GeoSpheroid& spheroid, const Coordinate& from,
                            const Coordinate& to) = 0;

    /// The installed override of this thread, or null.
    static ScopedGeodesyOverride* current() noexcept;

    /// The real geodesy, for overrides that record and pass the call on.
    static Coordinate solveDestination(const GeoSpheroid& spheroid, const Coordinate& start,
                                       double distance, double bearing, double height);
    static double solveDistance(const GeoSpheroid& spheroid, const Coordinate& from,
                                const Coordinate& to);

private:
    ScopedGeodesyOverride* previous_;
};

}  // namespace vek::qor::qnt
