#pragma once

#include <limits>

#include "vek/qor/Export.h"

/// A position as the host's geodesy understands it.
///
/// `x` and `y` are easting and northing in metres on the WGS 84 World Mercator grid (EPSG:3395);
/// `z` is the height in metres; `m` is a measure carried along untouched.
struct VEK_QOR_API Coordinate {
    double x;
    double y;
    double z;
    double m;

    /// A default position has no horizontal place (x, y NaN) and z and m 0.
    VEK_IN_PLACE constexpr Coordinate(double x_ = std::numeric_limits<double>::quiet_NaN(),
                                      double y_ = std::numeric_limits<double>::quiet_NaN(),
                                      double z_ = 0.0, double m_ = 0.0) noexcept
            : x(x_), y(y_), z(z_), m(m_) {}
};

/// The measure value the host stamps on positions it creates (seconds of 1990-01-01 in the
/// Unix epoch), and the one the planner passes wherever it needs one.
constexpr double kHostMeasure = 631065600.0;

/// The unset position: no place, no height, the host's measure.
constexpr Coordinate kUnsetCoordinate{std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::quiet_NaN(), kHostMeasure};
