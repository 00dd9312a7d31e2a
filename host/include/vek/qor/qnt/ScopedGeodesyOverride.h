#pragma once

#include "vek/qor/Coordinate.h"
#include "vek/qor/Export.h"
#include "vek/qor/qnt/GeoSpheroid.h"

namespace vek::qor::qnt {

/// Replaces the geodesy of every `GeoSpheroid::getDestination` and `getDistance` call made on
/// the installing thread while installed, so that tests can record and script the calls a
/// planner makes. Instances nest: the newest one answers and the previous one is back once it
/// is gone. An override that records and passes the call on answers with the spheroid's own
/// `solveDestination` and `solveDistance`.
class VEK_QNT_API ScopedGeodesyOverride {
public:
    ScopedGeodesyOverride();
    virtual ~ScopedGeodesyOverride();
    ScopedGeodesyOverride(const ScopedGeodesyOverride&) = delete;
    ScopedGeodesyOverride& operator=(const ScopedGeodesyOverride&) = delete;

    /// Answers `spheroid.getDestination(start, distance, bearing, height)`.
    virtual Coordinate destination(const GeoSpheroid& spheroid, const Coordinate& start,
                                   double distance, double bearing, double height) = 0;
    /// Answers `spheroid.getDistance(from, to)`.
    virtual double distance(const GeoSpheroid& spheroid, const Coordinate& from,
                            const Coordinate& to) = 0;

    /// The installed override of this thread, or null.
    static ScopedGeodesyOverride* current() noexcept;

private:
    ScopedGeodesyOverride* previous_;
};

}  // namespace vek::qor::qnt
