#include "vek/qor/qnt/GeoSpheroid.h"

#include <GeographicLib/Constants.hpp>
#include <GeographicLib/Math.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "vek/qor/qnt/ScopedGeodesyOverride.h"

namespace vek::qor::qnt {
namespace {

using GeographicLib::Math;

const double kFlattening = GeographicLib::Constants::WGS84_f();
const double kEccentricity = std::sqrt(kFlattening * (2.0 - kFlattening));

std::uint64_t bitsOf(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Planning unprojects the same few grid points again and again: a route's walks start four
// times from the fire and three times from each side's middle, its costs measure to the same
// origin and destination, and the route's description reads the points back. The latitude is
// the costly part (an iteration for the inverse of the conformal latitude) and depends on y and
// the radius alone, so the last ones are kept per thread, keyed by their bits: a hit returns
// the very double that was computed, NaNs and signed zeros included. Fires listed on a
// latitude grid share their latitude, and so do their loops' points; 256 entries (6 KiB) keep
// those of the fires just planned. Each thread has its own table; planners on other threads share
// nothing through it.
class LatitudeMemo {
public:
    template <typename Compute>
    double latitude(double y, double radius, Compute compute) {
        const std::uint64_t yBits = bitsOf(y);
        const std::uint64_t radiusBits = bitsOf(radius);
        const std::uint64_t mixed =
            (yBits ^ (radiusBits * 0xff51afd7ed558ccdULL)) * 0x9e3779b97f4a7c15ULL;
        Entry& entry = entries_[mixed >> (64 - kIndexBits)];
        // A radius is never 0, so the zeroed table matches nothing.
        if (entry.yBits == yBits && entry.radiusBits == radiusBits) return entry.latitude;
        const double latitude = compute();
        entry = Entry{yBits, radiusBits, latitude};
        return latitude;
    }

private:
    static constexpr int kIndexBits = 8;
    struct Entry {
        std::uint64_t yBits;
        std::uint64_t radiusBits;
        double latitude;
    };
    std::array<Entry, std::size_t{1} << kIndexBits> entries_{};
};

thread_local LatitudeMemo latitudeMemo;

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
    const double y = position.y;
    const double latitude = latitudeMemo.latitude(
        y, a, [y, a] { return Math::atand(Math::tauf(std::sinh(y / a), kEccentricity)); });
    return GeoPosition{position.x / a / Math::degree(), latitude, position.z};
}

}  // namespace vek::qor::qnt
