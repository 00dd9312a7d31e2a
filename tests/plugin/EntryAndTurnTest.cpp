// Where the vehicle enters the loop, how the loop is closed, and the final turn about the fire.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "PlannerTestSupport.h"

namespace firepoint_test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kWidth = 120.0;
constexpr double kHeight = 80.0;
constexpr double kRelativeHeight = 150.0;
constexpr double kTurnAngle = 20.0;

using Names = std::vector<std::string>;

class EntryTest : public ::testing::Test {
protected:
    TestPlanner planner;
    GeoSpheroid& spheroid = planner.state->spheroid;
    const Coordinate fire = spheroid.fromGeographic(-3.70, 40.42, 650.0);

    // Far along `bearing` from the fire, on the ground.
    Coordinate away(double bearing, double metres = 3000.0) const {
        return spheroid.getDestination(fire, metres, bearing, -fire.z);
    }

    // The pre-point candidate 50 m beyond the side middle that lies along `bearing`.
    Coordinate beyond(double bearing, double width, double height) const {
        const bool acrossHeight = bearing == 0.0 || bearing == 180.0;
        const Coordinate middle = spheroid.getDestination(
            fire, (acrossHeight ? height : width) * 0.5, bearing, kRelativeHeight);
        return spheroid.getDestination(middle, 50.0, bearing, 0.0);
    }

    std::vector<Waypoint> build(const Coordinate& origin, const Coordinate& destination,
                                bool clockwise, double width = kWidth, double height = kHeight,
                                double rotate = 0.0, const Coordinate* at = nullptr) {
        return planner.buildRectAroundFire(at ? *at : fire, origin, destination, kTurnAngle,
                                           kRelativeHeight, width, height, rotate, clockwise);
    }
};

void expectClosingMatchesFirstLoopPoint(const std::vector<Waypoint>& route) {
    ASSERT_EQ(route.size(), 11u);
    EXPECT_EQ(route[10].name(), route[2].name() + "_End");
    EXPECT_TRUE(samePosition(route[10].position(), route[2].position()));
}

// Origin beyond the opposite side and destination beyond the entry side make that entry the
// cheapest.
TEST_F(EntryTest, FinishedOrderForEveryDirectionAndEntry) {
    struct Case {
        bool clockwise;
        double entryBearing;  // 0 top, 90 right, 180 bottom, 270 left
        Names names;
    };
    // clang-format off
    const Case cases[] = {
        {true, 0.0, {"preCor", "fireCor", "topCor", "rtCor", "rightCor", "rbCor", "bottomCor",
                     "lbCor", "leftCor", "ltCor", "topCor_End"}},
        {true, 90.0, {"preCor", "fireCor", "rightCor", "rbCor", "bottomCor", "lbCor", "leftCor",
                      "ltCor", "topCor", "rtCor", "rightCor_End"}},
        {true, 180.0, {"preCor", "fireCor", "bottomCor", "lbCor", "leftCor", "ltCor", "topCor",
                       "rtCor", "rightCor", "rbCor", "bottomCor_End"}},
        {true, 270.0, {"preCor", "fireCor", "leftCor", "ltCor", "topCor", "rtCor", "rightCor",
                       "rbCor", "bottomCor", "lbCor", "leftCor_End"}},
        {false, 0.0, {"preCor", "fireCor", "topCor", "ltCor", "leftCor", "lbCor", "bottomCor",
                      "rbCor", "rightCor", "rtCor", "topCor_End"}},
        {false, 270.0, {"preCor", "fireCor", "leftCor", "lbCor", "bottomCor", "rbCor",
                        "rightCor", "rtCor", "topCor", "ltCor", "leftCor_End"}},
        {false, 180.0, {"preCor", "fireCor", "bottomCor", "rbCor", "rightCor", "rtCor",
                        "topCor", "ltCor", "leftCor", "lbCor", "bottomCor_End"}},
        {false, 90.0, {"preCor", "fireCor", "rightCor", "rtCor", "topCor", "ltCor", "leftCor",
                       "lbCor", "bottomCor", "rbCor", "rightCor_End"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(
            (c.clockwise ? "clockwise, entry bearing " : "counter-clockwise, entry bearing ") +
            std::to_string(c.entryBearing));
        const double opposite = std::fmod(c.entryBearing + 180.0, 360.0);
        const std::vector<Waypoint> route =
            build(away(opposite), away(c.entryBearing), c.clockwise);
        EXPECT_EQ(namesOf(route), c.names);
        ASSERT_EQ(route.size(), 11u);
        EXPECT_TRUE(samePosition(route[0].position(), beyond(opposite, kWidth, kHeight)));
        expectClosingMatchesFirstLoopPoint(route);
    }
}

// Answers each destination with a place of its own (x = 1000 + call index) and each distance
// from a script, so that any pattern of costs can be set up.
class ScriptedCosts : public RecordingGeodesy {
public:
    explicit ScriptedCosts(std::vector<double> script) : script_(std::move(script)) {}

protected:
    Coordinate answerDestination(const GeoSpheroid&, const Coordinate& start, double, double,
                                 double height) override {
        return Coordinate(1000.0 + static_cast<double>(destinations.size()), 2000.0,
                          start.z + height, start.m);
    }
    double answerDistance(const GeoSpheroid&, const Coordinate&, const Coordinate&) override {
        return distances.size() < script_.size() ? script_[distances.size()] : kNaN;
    }

private:
    std::vector<double> script_;
};

// The pre-point candidates' places under ScriptedCosts.
constexpr double kBeyondTopX = 1004.0;
constexpr double kBeyondBottomX = 1005.0;
constexpr double kBeyondLeftX = 1006.0;
constexpr double kBeyondRightX = 1007.0;

TEST_F(EntryTest, LeastCostWinsAndTiesGoToTheLaterCandidate) {
    // Per candidate (top, bottom, left, right): pre-point to origin, entry to destination.
    // The crossing adds the height to top and bottom and the width to left and right.
    struct Case {
        const char* label;
        double width;
        double height;
        std::vector<double> distances;
        const char* entry;
        double prePointX;
    };
    // clang-format off
    const Case cases[] = {
        {"all four equal", 100, 100, {500, 500, 500, 500, 500, 500, 500, 500}, "rightCor",
         kBeyondLeftX},
        {"top and bottom tie below the sides", 120, 80, {500, 500, 500, 500, 500, 500, 500, 500},
         "bottomCor", kBeyondTopX},
        {"top and left tie", 100, 100, {500, 500, 600, 600, 500, 500, 600, 600}, "leftCor",
         kBeyondRightX},
        {"one strictly least", 100, 100, {500, 500, 400, 400, 500, 500, 450, 450}, "bottomCor",
         kBeyondTopX},
        {"the first strictly least", 100, 100, {100, 100, 400, 400, 500, 500, 450, 450}, "topCor",
         kBeyondBottomX},
        {"all costs NaN", 100, 100, {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN}, "rightCor",
         kBeyondLeftX},
        {"NaN around finite costs", 100, 100, {kNaN, 1, 700, 0, 600, 0, 2, kNaN}, "leftCor",
         kBeyondRightX},
        {"only the first finite", 100, 100, {900, 0, kNaN, 0, 0, kNaN, kNaN, kNaN}, "topCor",
         kBeyondBottomX},
        {"zero width adds nothing to the sides", 0, 80, {500, 500, 600, 600, 530, 530, 600, 600},
         "leftCor", kBeyondRightX},
    };
    // clang-format on
    const Coordinate origin(1.0, 2.0, 0.0, 0.0);
    const Coordinate destination(3.0, 4.0, 0.0, 0.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptedCosts geodesy(c.distances);
        const std::vector<Waypoint> route = build(origin, destination, true, c.width, c.height);
        ASSERT_EQ(geodesy.distances.size(), 8u);
        ASSERT_EQ(route.size(), 11u);
        EXPECT_EQ(route[2].name(), c.entry);
        EXPECT_EQ(route[0].position().x, c.prePointX);
        expectClosingMatchesFirstLoopPoint(route);
    }
}

// With a zero size the geodesy returns the start for distance 0, so side middles share places
// with each other or with corners; the first slot in loop order at the entry's place leads.
TEST_F(EntryTest, SharedPlacesAndUnmatchedEntries) {
    struct Case {
        const char* label;
        double width;
        double height;
        bool clockwise;
        double entryBearing;  // origin 2 km opposite, destination at the fire
        Names names;
        double preBearing;
    };
    // clang-format off
    const Case cases[] = {
        {"zero width, clockwise, entry left", 0, 80, true, 270.0,
         {"preCor", "fireCor", "rightCor", "rbCor", "bottomCor", "lbCor", "leftCor", "ltCor",
          "topCor", "rtCor", "rightCor_End"},
         90.0},
        {"zero width, counter-clockwise, entry right", 0, 80, false, 90.0,
         {"preCor", "fireCor", "leftCor", "lbCor", "bottomCor", "rbCor", "rightCor", "rtCor",
          "topCor", "ltCor", "leftCor_End"},
         270.0},
        {"zero height, clockwise, entry bottom", 120, 0, true, 180.0,
         {"preCor", "fireCor", "topCor", "rtCor", "rightCor", "rbCor", "bottomCor", "lbCor",
          "leftCor", "ltCor", "topCor_End"},
         0.0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const double opposite = std::fmod(c.entryBearing + 180.0, 360.0);
        const Coordinate atFire(fire.x, fire.y, 0.0, fire.m);
        const std::vector<Waypoint> route =
            build(away(opposite, 2000.0), atFire, c.clockwise, c.width, c.height);
        EXPECT_EQ(namesOf(route), c.names);
        ASSERT_EQ(route.size(), 11u);
        EXPECT_TRUE(samePosition(route[0].position(), beyond(c.preBearing, c.width, c.height)));
        expectClosingMatchesFirstLoopPoint(route);
    }
}

TEST_F(EntryTest, AnEntryThatMatchesNoSlotKeepsTheLoopFromTheTop) {
    const Names fromTheTop = {"preCor",    "fireCor", "topCor",  "rtCor", "rightCor",  "rbCor",
                              "bottomCor", "lbCor",   "leftCor", "ltCor", "topCor_End"};
    {
        SCOPED_TRACE("a fire without a place: every cost and every place NaN");
        const Coordinate nowhere(kNaN, kNaN, 650.0, 631065600.0);
        const std::vector<Waypoint> route =
            build(away(180.0), away(0.0), true, kWidth, kHeight, 0.0, &nowhere);
        EXPECT_EQ(namesOf(route), fromTheTop);
    }
    {
        // Heights take part in the match: priced as entry bottom, found nowhere.
        SCOPED_TRACE("a fire without a height: finite costs, NaN heights");
        const Coordinate noHeight(fire.x, fire.y, kNaN, fire.m);
        const std::vector<Waypoint> route =
            build(away(0.0), away(180.0), true, kWidth, kHeight, 0.0, &noHeight);
        EXPECT_EQ(namesOf(route), fromTheTop);
        ASSERT_EQ(route.size(), 11u);
        const Coordinate expected = beyond(0.0, kWidth, kHeight);
        EXPECT_EQ(route[0].position().x, expected.x) << "the pre-point of entry bottom";
        EXPECT_EQ(route[0].position().y, expected.y);
    }
}

// The route before any turn, from the geodesy's own points: entry at the top, clockwise.
std::vector<Coordinate> unturnedPositions(GeoSpheroid& spheroid, const Coordinate& fire) {
    const Coordinate top = spheroid.getDestination(fire, kHeight * 0.5, 0.0, kRelativeHeight);
    const Coordinate bottom = spheroid.getDestination(fire, kHeight * 0.5, 180.0, kRelativeHeight);
    const Coordinate left = spheroid.getDestination(fire, kWidth * 0.5, 270.0, kRelativeHeight);
    const Coordinate right = spheroid.getDestination(fire, kWidth * 0.5, 90.0, kRelativeHeight);
    return {spheroid.getDestination(bottom, 50.0, 180.0, 0.0),
            Coordinate(fire.x, fire.y, kRelativeHeight + fire.z, 631065600.0),
            top,
            spheroid.getDestination(top, kWidth * 0.5, 90.0, 0.0),
            right,
            spheroid.getDestination(bottom, kWidth * 0.5, 90.0, 0.0),
            bottom,
            spheroid.getDestination(bottom, kWidth * 0.5, 270.0, 0.0),
            left,
            spheroid.getDestination(top, kWidth * 0.5, 270.0, 0.0),
            top};
}

// Near the grid's origin the fire and the loop differ in magnitude, so x - fire.x + fire.x
// does not give x back bit for bit: a turn by 0 that is not skipped shows there.
TEST_F(EntryTest, ZeroTurnOfEitherSignLeavesEveryPositionAsBuilt) {
    const Coordinate nearGridOrigin = spheroid.fromGeographic(1.37e-5, 9.1e-6, 12.0);
    for (const Coordinate& at : {fire, nearGridOrigin}) {
        const std::vector<Coordinate> expected = unturnedPositions(spheroid, at);
        const Coordinate origin = spheroid.getDestination(at, 3000.0, 180.0, 0.0);
        const Coordinate destination = spheroid.getDestination(at, 3000.0, 0.0, 0.0);
        for (const double zero : {0.0, -0.0}) {
            SCOPED_TRACE((std::signbit(zero) ? "-0 at x " : "+0 at x ") + std::to_string(at.x));
            const std::vector<Waypoint> route =
                build(origin, destination, true, kWidth, kHeight, zero, &at);
            ASSERT_EQ(route.size(), expected.size());
            for (std::size_t i = 0; i < route.size(); ++i) {
                SCOPED_TRACE(route[i].name());
                EXPECT_TRUE(samePosition(route[i].position(), expected[i]));
            }
        }
    }
}

TEST_F(EntryTest, TurnRotatesEveryPointAboutTheFire) {
    const double angle = 0.5;
    const std::vector<Waypoint> unturned = build(away(180.0), away(0.0), true);
    const std::vector<Waypoint> turned =
        build(away(180.0), away(0.0), true, kWidth, kHeight, angle);
    ASSERT_EQ(turned.size(), 11u);
    ASSERT_EQ(namesOf(turned), namesOf(unturned)) << "the entry is chosen before the turn";
    expectTurnedAbout(unturned, turned, fire, angle);
    EXPECT_EQ(turned[1].position().x, fire.x) << "the point over the fire stays on it";
    EXPECT_EQ(turned[1].position().y, fire.y);
    EXPECT_TRUE(samePosition(turned[10].position(), turned[2].position()));
}

// The grid is conformal with one scale in both directions, so a turn on raw x and y keeps the
// loop's shape and size on the ground.
TEST_F(EntryTest, TurnedLoopKeepsItsSideLengths) {
    const double thirtyDegrees = 30.0 * 3.141592653589793 / 180.0;
    const std::vector<Waypoint> unturned = build(away(180.0), away(0.0), true);
    const std::vector<Waypoint> turned =
        build(away(180.0), away(0.0), true, kWidth, kHeight, thirtyDegrees);
    ASSERT_EQ(turned.size(), 11u);
    // Each loop leg, and the approach from the pre-point over the fire.
    for (std::size_t i = 0; i + 1 < turned.size(); ++i) {
        SCOPED_TRACE(turned[i].name() + " to " + turned[i + 1].name());
        const double before =
            spheroid.getDistance(unturned[i].position(), unturned[i + 1].position());
        const double after = spheroid.getDistance(turned[i].position(), turned[i + 1].position());
        EXPECT_NEAR(after, before, 5e-3);
    }
    EXPECT_NEAR(spheroid.getDistance(turned[2].position(), turned[3].position()), kWidth * 0.5,
                5e-3);
}

TEST_F(EntryTest, NaNTurnLosesEveryPlaceButKeepsHeightsAndMeasures) {
    const std::vector<Waypoint> unturned = build(away(180.0), away(0.0), true);
    const std::vector<Waypoint> turned = build(away(180.0), away(0.0), true, kWidth, kHeight, kNaN);
    ASSERT_EQ(turned.size(), 11u);
    for (std::size_t i = 0; i < turned.size(); ++i) {
        SCOPED_TRACE(turned[i].name());
        EXPECT_TRUE(std::isnan(turned[i].position().x));
        EXPECT_TRUE(std::isnan(turned[i].position().y));
        EXPECT_EQ(turned[i].position().z, unturned[i].position().z);
        EXPECT_EQ(turned[i].position().m, unturned[i].position().m);
    }
}

}  // namespace
}  // namespace firepoint_test
