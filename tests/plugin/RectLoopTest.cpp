// The rectangle loop around the fire: where its points lie on the real geodesy, which geodesy
// calls build it, and what each point carries.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "PlannerTestSupport.h"
#include "vek/qor/msn/Entity.h"

namespace firepoint_test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMillimetre = 1e-3;

// A 100 m by 60 m loop, so that a swapped half-width and half-height shows.
constexpr double kWidth = 100.0;
constexpr double kHeight = 60.0;
constexpr double kRelativeHeight = 150.0;
constexpr double kTurnAngle = 35.0;

enum class Heading { North, East, South, West };

// Metres east and north of `from` on a local plane; good to well under a millimetre for the
// cross component over this loop's size, which is all the direction checks need.
struct LocalOffset {
    double east;
    double north;
};

LocalOffset offsetBetween(const GeoSpheroid& spheroid, const Coordinate& from,
                          const Coordinate& to) {
    const auto a = spheroid.toGeographic(from);
    const auto b = spheroid.toGeographic(to);
    const double radius = GeoSpheroid::kWgs84EquatorialRadius;
    const double degree = 3.141592653589793 / 180.0;
    return {(b.longitude - a.longitude) * degree * radius * std::cos(a.latitude * degree),
            (b.latitude - a.latitude) * degree * radius};
}

class RectLoopTest : public ::testing::Test {
protected:
    TestPlanner planner;
    GeoSpheroid& spheroid = planner.state->spheroid;
    const Coordinate fire = spheroid.fromGeographic(8.55, 47.36, 420.0);
    // Origin far south and destination far north: entry at the top, approach from the bottom.
    const Coordinate origin = spheroid.fromGeographic(8.55, 47.30, 400.0);
    const Coordinate destination = spheroid.fromGeographic(8.55, 47.42, 400.0);

    std::vector<Waypoint> build(bool clockwise = true) {
        return planner.buildRectAroundFire(fire, origin, destination, kTurnAngle, kRelativeHeight,
                                           kWidth, kHeight, 0.0, clockwise);
    }
};

TEST_F(RectLoopTest, PointsLieAtTheirDistancesAndBearingsOnTheRealGeodesy) {
    const std::vector<Waypoint> route = build();
    ASSERT_EQ(route.size(), 11u);
    const auto points = byName(route);
    ASSERT_EQ(points.size(), 11u);
    ASSERT_EQ(route[0].name(), "preCor");
    ASSERT_EQ(route[2].name(), "topCor") << "origin south and destination north enter at the top";

    struct Leg {
        const char* point;
        const char* from;  // "fire" or a loop point's name
        double metres;
        Heading heading;
        double tolerance;
    };
    // clang-format off
    const Leg legs[] = {
        {"topCor", "fire", kHeight / 2, Heading::North, kMillimetre},
        {"bottomCor", "fire", kHeight / 2, Heading::South, kMillimetre},
        {"leftCor", "fire", kWidth / 2, Heading::West, kMillimetre},
        {"rightCor", "fire", kWidth / 2, Heading::East, kMillimetre},
        {"ltCor", "topCor", kWidth / 2, Heading::West, kMillimetre},
        {"rtCor", "topCor", kWidth / 2, Heading::East, kMillimetre},
        {"lbCor", "bottomCor", kWidth / 2, Heading::West, kMillimetre},
        {"rbCor", "bottomCor", kWidth / 2, Heading::East, kMillimetre},
        // The corners close the rectangle from the side middles too, up to the curvature of
        // the ellipsoid.
        {"rtCor", "rightCor", kHeight / 2, Heading::North, 5 * kMillimetre},
        {"lbCor", "leftCor", kHeight / 2, Heading::South, 5 * kMillimetre},
        // Entry at the top: the pre-point lies 50 m beyond the bottom.
        {"preCor", "bottomCor", 50.0, Heading::South, kMillimetre},
        {"preCor", "fire", kHeight / 2 + 50.0, Heading::South, kMillimetre},
    };
    // clang-format on
    for (const Leg& leg : legs) {
        SCOPED_TRACE(std::string(leg.point) + " from " + leg.from);
        const Coordinate to = points.at(leg.point).position();
        const Coordinate from =
            std::string(leg.from) == "fire" ? fire : points.at(leg.from).position();
        EXPECT_NEAR(spheroid.getDistance(from, to), leg.metres, leg.tolerance);
        const LocalOffset offset = offsetBetween(spheroid, from, to);
        switch (leg.heading) {
            case Heading::North:
                EXPECT_GT(offset.north, 0.0);
                EXPECT_NEAR(offset.east, 0.0, 5 * kMillimetre);
                break;
            case Heading::South:
                EXPECT_LT(offset.north, 0.0);
                EXPECT_NEAR(offset.east, 0.0, 5 * kMillimetre);
                break;
            case Heading::East:
                EXPECT_GT(offset.east, 0.0);
                EXPECT_NEAR(offset.north, 0.0, 5 * kMillimetre);
                break;
            case Heading::West:
                EXPECT_LT(offset.east, 0.0);
                EXPECT_NEAR(offset.north, 0.0, 5 * kMillimetre);
                break;
        }
    }

    // One height for the whole route: the fire's plus the relative height, exactly.
    for (const Waypoint& point : route) {
        SCOPED_TRACE(point.name());
        EXPECT_EQ(point.position().z, fire.z + kRelativeHeight);
    }
}

// The twelve auxiliary points and the eight distances, in their order and with their
// arguments, on the planner's own geodesy.
TEST_F(RectLoopTest, CallsTheGeodesyInItsOrderWithItsArguments) {
    RecordingGeodesy geodesy;
    const std::vector<Waypoint> route = build();
    ASSERT_EQ(route.size(), 11u);

    constexpr int kFire = -1;
    struct ExpectedDestination {
        const char* point;
        int start;  // kFire, or the index of the call that produced the start point
        double distance;
        double bearing;
        double height;
    };
    // clang-format off
    const ExpectedDestination expectedDestinations[] = {
        {"top", kFire, kHeight / 2, 0.0, kRelativeHeight},
        {"bottom", kFire, kHeight / 2, 180.0, kRelativeHeight},
        {"left", kFire, kWidth / 2, 270.0, kRelativeHeight},
        {"right", kFire, kWidth / 2, 90.0, kRelativeHeight},
        {"beyondTop", 0, 50.0, 0.0, 0.0},
        {"beyondBottom", 1, 50.0, 180.0, 0.0},
        {"beyondLeft", 2, 50.0, 270.0, 0.0},
        {"beyondRight", 3, 50.0, 90.0, 0.0},
        {"leftTop", 0, kWidth / 2, 270.0, 0.0},
        {"rightTop", 0, kWidth / 2, 90.0, 0.0},
        {"leftBottom", 1, kWidth / 2, 270.0, 0.0},
        {"rightBottom", 1, kWidth / 2, 90.0, 0.0},
    };
    // clang-format on
    ASSERT_EQ(geodesy.destinations.size(), std::size(expectedDestinations));
    for (std::size_t i = 0; i < geodesy.destinations.size(); ++i) {
        const DestinationCall& call = geodesy.destinations[i];
        const ExpectedDestination& expected = expectedDestinations[i];
        SCOPED_TRACE(expected.point);
        EXPECT_EQ(call.spheroid, &planner.state->spheroid);
        const Coordinate start =
            expected.start == kFire ? fire : geodesy.destinations[expected.start].result;
        EXPECT_TRUE(samePosition(call.start, start));
        EXPECT_EQ(call.distance, expected.distance);
        EXPECT_EQ(call.bearing, expected.bearing);
        EXPECT_EQ(call.height, expected.height);
    }

    enum Point {
        kTop,
        kBottom,
        kLeft,
        kRight,
        kBeyondTop,
        kBeyondBottom,
        kBeyondLeft,
        kBeyondRight
    };
    struct ExpectedDistance {
        Point from;
        bool toOrigin;  // otherwise to the destination
    };
    // Per candidate: pre-point to origin, then entry to destination.
    // clang-format off
    const ExpectedDistance expectedDistances[] = {
        {kBeyondBottom, true}, {kTop, false},   {kBeyondTop, true},   {kBottom, false},
        {kBeyondRight, true},  {kLeft, false},  {kBeyondLeft, true},  {kRight, false},
    };
    // clang-format on
    ASSERT_EQ(geodesy.distances.size(), std::size(expectedDistances));
    for (std::size_t i = 0; i < geodesy.distances.size(); ++i) {
        SCOPED_TRACE("distance call " + std::to_string(i));
        const DistanceCall& call = geodesy.distances[i];
        EXPECT_EQ(call.spheroid, &planner.state->spheroid);
        EXPECT_TRUE(
            samePosition(call.from, geodesy.destinations[expectedDistances[i].from].result));
        EXPECT_TRUE(samePosition(call.to, expectedDistances[i].toOrigin ? origin : destination));
    }
}

struct ExpectedValues {
    const char* name;
    Entity::Kind kind;
    int motionType;
    double orbitRadius;     // NaN: not written
    int orbitTime;          // 0: not written
    const char* photoType;  // nullptr: not written
};

void expectValues(const Waypoint& point, const ExpectedValues& expected) {
    SCOPED_TRACE(expected.name);
    EXPECT_EQ(point.name(), expected.name);
    EXPECT_EQ(point.kind(), expected.kind);
    ASSERT_TRUE(hasProperty(point, "motionType"));
    EXPECT_EQ(point.motionType().kind(), Property::Kind::Integer);
    EXPECT_EQ(point.motionType().getAsGInt32(), expected.motionType);
    if (std::isnan(expected.orbitRadius)) {
        EXPECT_FALSE(hasProperty(point, "orbitRadius"));
    } else {
        ASSERT_TRUE(hasProperty(point, "orbitRadius"));
        EXPECT_EQ(point.orbitRadius().kind(), Property::Kind::Real);
        EXPECT_EQ(point.orbitRadius().getAsDouble(), expected.orbitRadius);
    }
    if (expected.orbitTime == 0) {
        EXPECT_FALSE(hasProperty(point, "orbitTime"));
    } else {
        ASSERT_TRUE(hasProperty(point, "orbitTime"));
        EXPECT_EQ(point.orbitTime().kind(), Property::Kind::Integer);
        EXPECT_EQ(point.orbitTime().getAsGInt32(), expected.orbitTime);
    }
    if (expected.photoType == nullptr) {
        EXPECT_FALSE(hasProperty(point, "photoType"));
    } else {
        ASSERT_TRUE(hasProperty(point, "photoType"));
        EXPECT_EQ(point.properties().at(CPLString("photoType")).kind(), Property::Kind::String);
        EXPECT_EQ(point.properties().at(CPLString("photoType")).getAsString(), expected.photoType);
    }
}

TEST_F(RectLoopTest, EachPointCarriesTheValuesOfItsRole) {
    using Kind = Entity::Kind;
    const std::vector<Waypoint> route = build();
    // clang-format off
    const ExpectedValues expected[] = {
        {"preCor", Kind::Waypoint, 128, kNaN, 0, nullptr},
        {"fireCor", Kind::Actpoint, 32, kNaN, 3, "VL"},
        {"topCor", Kind::Actpoint, 32, kTurnAngle, 10, "VL;IR"},
        {"rtCor", Kind::Waypoint, 128, kNaN, 0, nullptr},
        {"rightCor", Kind::Actpoint, 32, kTurnAngle, 10, "VL;IR"},
        {"rbCor", Kind::Waypoint, 128, kNaN, 0, nullptr},
        {"bottomCor", Kind::Actpoint, 32, kTurnAngle, 10, "VL;IR"},
        {"lbCor", Kind::Waypoint, 128, kNaN, 0, nullptr},
        {"leftCor", Kind::Actpoint, 32, kTurnAngle, 10, "VL;IR"},
        {"ltCor", Kind::Waypoint, 128, kNaN, 0, nullptr},
        {"topCor_End", Kind::Waypoint, 32, kTurnAngle, 1200, nullptr},
    };
    // clang-format on
    ASSERT_EQ(route.size(), std::size(expected));
    for (std::size_t i = 0; i < route.size(); ++i) expectValues(route[i], expected[i]);

    // The point over the fire stands on the fire, at the loop's height, with the host's measure.
    const Coordinate overFire = route[1].position();
    EXPECT_TRUE(
        samePosition(overFire, Coordinate(fire.x, fire.y, kRelativeHeight + fire.z, 631065600.0)));
}

TEST_F(RectLoopTest, CounterClockwiseLoopRunsTheOtherWayRound) {
    const std::vector<std::string> names = namesOf(build(false));
    const std::vector<std::string> expected = {"preCor",   "fireCor", "topCor",    "ltCor",
                                               "leftCor",  "lbCor",   "bottomCor", "rbCor",
                                               "rightCor", "rtCor",   "topCor_End"};
    EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace firepoint_test
