/*
 * Checks that constructing a ScopedGeodesyOverride diverts a spheroid's getDestination and
 * getDistance to it on the constructing thread, and that destroying it restores what was current
 * before. The test takes real results first, then compares against them while overrides nest,
 * while a second thread runs and after the scopes close. Scope order carries the test: each
 * closing brace removes one override.
 */
#include "vek/qor/qnt/ScopedGeodesyOverride.h"

#include <gtest/gtest.h>

#include <thread>

#include "vek/qor/Coordinate.h"
#include "vek/qor/qnt/GeoSpheroid.h"

namespace {

using vek::qor::qnt::GeoSpheroid;
using vek::qor::qnt::ScopedGeodesyOverride;

// Returns fixed answers that ignore the geometry, so a result shows which override, if any,
// produced it.
class FixedGeodesy : public ScopedGeodesyOverride {
public:
    FixedGeodesy(double x, double distance) : x_(x), distance_(distance) {}

    Coordinate destination(const GeoSpheroid& spheroid, const Coordinate& start, double distance,
                           double bearing, double height) override {
        // Counts both kinds of call together, which lets one total reveal a call that went
        // elsewhere.
        ++calls;
        lastSpheroid = &spheroid;
        lastStart = start;
        lastDistance = distance;
        lastBearing = bearing;
        lastHeight = height;
        return Coordinate(x_, 0.0, 0.0, 0.0);
    }
    double distance(const GeoSpheroid& spheroid, const Coordinate&, const Coordinate&) override {
        ++calls;
        lastSpheroid = &spheroid;
        return distance_;
    }

    int calls = 0;
    const GeoSpheroid* lastSpheroid = nullptr;
    Coordinate lastStart;
    double lastDistance = 0;
    double lastBearing = 0;
    double lastHeight = 0;

private:
    double x_;
    double distance_;
};

TEST(ScopedGeodesyOverrideTest, OverrideAnswersOnItsThreadNestsAndIsRemoved) {
    GeoSpheroid spheroid;
    const Coordinate fire = spheroid.fromGeographic(114.3, 30.5, 0.0);
    const Coordinate realEnd = spheroid.getDestination(fire, 60, 90, 0);
    const double realDistance = spheroid.getDistance(fire, realEnd);
    // Confirms that the real distance is about 60, well apart from the fakes' 10 and 20.
    EXPECT_NEAR(realDistance, 60.0, 1e-6);
    EXPECT_EQ(ScopedGeodesyOverride::current(), nullptr);

    {
        FixedGeodesy outer(1.0, 10.0);
        EXPECT_EQ(ScopedGeodesyOverride::current(), &outer);
        // Height 7 differs from the 0 used elsewhere, so a dropped height argument would show in
        // lastHeight.
        EXPECT_EQ(spheroid.getDestination(fire, 60, 90, 7).x, 1.0);
        EXPECT_EQ(outer.lastSpheroid, &spheroid);
        EXPECT_EQ(outer.lastStart.x, fire.x);
        EXPECT_EQ(outer.lastDistance, 60);
        EXPECT_EQ(outer.lastBearing, 90);
        EXPECT_EQ(outer.lastHeight, 7);
        EXPECT_EQ(spheroid.getDistance(fire, realEnd), 10.0);

        // The real solvers stay reachable for overrides that pass calls on.
        EXPECT_EQ(spheroid.solveDestination(fire, 60, 90, 0).x, realEnd.x);
        EXPECT_EQ(spheroid.solveDistance(fire, realEnd), realDistance);

        // Another thread sees no override and gets real geodesy.
        double otherX = 0;
        double otherDistance = 0;
        // Starts non-null, so the later nullptr can only have come from the thread.
        const ScopedGeodesyOverride* otherCurrent = &outer;
        std::thread other([&] {
            otherCurrent = ScopedGeodesyOverride::current();
            otherX = spheroid.getDestination(fire, 60, 90, 0).x;
            otherDistance = spheroid.getDistance(fire, realEnd);
        });
        // The thread writes these locals by reference, so they may be read only after the join.
        other.join();
        EXPECT_EQ(otherCurrent, nullptr);
        EXPECT_EQ(otherX, realEnd.x);
        EXPECT_EQ(otherDistance, realDistance);

        {
            FixedGeodesy inner(2.0, 20.0);
            EXPECT_EQ(ScopedGeodesyOverride::current(), &inner);
            EXPECT_EQ(spheroid.getDestination(fire, 60, 90, 0).x, 2.0);
            EXPECT_EQ(spheroid.getDistance(fire, realEnd), 20.0);
        }
        EXPECT_EQ(ScopedGeodesyOverride::current(), &outer);
        EXPECT_EQ(spheroid.getDestination(fire, 60, 90, 0).x, 1.0);
        EXPECT_EQ(spheroid.getDistance(fire, realEnd), 10.0);
        // Two calls before the inner scope and two after it; the solve calls, the other thread's
        // calls and inner's calls add nothing.
        EXPECT_EQ(outer.calls, 4);
    }
    EXPECT_EQ(ScopedGeodesyOverride::current(), nullptr);
    EXPECT_EQ(spheroid.getDestination(fire, 60, 90, 0).x, realEnd.x);
    EXPECT_EQ(spheroid.getDistance(fire, realEnd), realDistance);
}

}  // namespace
