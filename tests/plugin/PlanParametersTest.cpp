// The planning hook: the loop parameters it gathers from the target, the plan and the vehicle,
// and how it reports what goes wrong.

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "PlannerTestSupport.h"

namespace firepoint_test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class PlanParametersTest : public ::testing::Test {
protected:
    // Declared first because the spheroid reference, and through it the coordinates, are
    // initialized from this planner's state.
    TestPlanner planner;
    GeoSpheroid& spheroid = planner.state->spheroid;
    const Coordinate fire = spheroid.fromGeographic(151.21, -33.87, 40.0);
    // Origin far south and destination far north: entry at the top whatever the size.
    const Coordinate origin = spheroid.getDestination(fire, 5000.0, 180.0, -fire.z);
    const Coordinate destination = spheroid.getDestination(fire, 5000.0, 0.0, -fire.z);
    // The last argument is the vehicle's minimum turn angle, which the turn test varies.
    Plan plan = makePlan(origin, destination, 10.0);
    Target target = makeFireTarget(fire);

    // The planner refers to the plan and does not copy it, which is why tests can read the hook's
    // route type from this member afterwards.
    void SetUp() override { planner.setResult(plan); }

    // Calls the hook directly and not through a replanning, so the route comes back as a value and
    // the plan's own route stays empty.
    std::vector<Waypoint> planRoute() { return planner.planNormalRoute(target, failIfCalled()); }

    bool routeTypeWritten() const { return hasProperty(plan, "assitantRouteType"); }
};

TEST_F(PlanParametersTest, WithoutKeysPlansTheDefaultLoopAndMarksTheRouteType) {
    const std::vector<Waypoint> route = planRoute();
    // The expected loop is built directly with the defaults spelled out: turn value 10, relative
    // height 150, width 120, height 80, no rotation, clockwise.
    const std::vector<Waypoint> defaults =
        planner.buildRectAroundFire(fire, origin, destination, 10.0, 150.0, 120.0, 80.0, 0.0, true);
    ASSERT_EQ(route.size(), 11u);
    EXPECT_EQ(namesOf(route), namesOf(defaults));
    for (std::size_t i = 0; i < route.size(); ++i) {
        SCOPED_TRACE(route[i].name());
        EXPECT_TRUE(samePosition(route[i].position(), defaults[i].position()));
    }
    ASSERT_TRUE(routeTypeWritten());
    EXPECT_EQ(plan.assitantRouteType().getAsString(), "DirectFixedAlt");
}

TEST_F(PlanParametersTest, KeysAreReadExactlyAndUsedWhateverTheirValue) {
    struct Case {
        const char* label;
        std::vector<std::pair<const char*, Property>> properties;
        double width;
        double height;
        bool clockwise;
    };
    // clang-format off
    const Case cases[] = {
        {"no keys", {}, 120.0, 80.0, true},
        {"width converting to 0", {{"rectWidth", Property(0)}}, 0.0, 80.0, true},
        {"height as the text 0", {{"rectHeight", Property("0")}}, 120.0, 0.0, true},
        {"sizes given", {{"rectWidth", Property(200.5)}, {"rectHeight", Property(30)}}, 200.5,
         30.0, true},
        {"keys differing in case",
         {{"RectWidth", Property(50.0)}, {"RECTHEIGHT", Property(10.0)},
          {"rectclockwise", Property(false)}},
         120.0, 80.0, true},
        {"counter-clockwise", {{"rectClockwise", Property(false)}}, 120.0, 80.0, false},
        {"counter-clockwise as text", {{"rectClockwise", Property("false")}}, 120.0, 80.0, false},
        {"clockwise as text", {{"rectClockwise", Property("true")}}, 120.0, 80.0, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new target for each case, so keys set by one do not carry over into the next.
        Target fireTarget = makeFireTarget(fire);
        for (const auto& [key, value] : c.properties)
            fireTarget.properties()[CPLString(key)] = value;
        // Lives for one pass, so its record starts empty and the indexes below count from this
        // planning's first call.
        RecordingGeodesy geodesy;
        const std::vector<Waypoint> route = planner.planNormalRoute(fireTarget, failIfCalled());
        ASSERT_EQ(route.size(), 11u);
        ASSERT_EQ(geodesy.destinations.size(), 12u);
        // The loop is laid out from the fire by half sizes: the default height 80 gives 40, and a
        // given 30 gives 15. A size of 0 must give 0, which shows that a key that is present is
        // used and not swapped for the default.
        EXPECT_EQ(geodesy.destinations[0].distance, c.height * 0.5) << "top";
        EXPECT_EQ(geodesy.destinations[0].height, 150.0) << "relative height";
        EXPECT_EQ(geodesy.destinations[2].distance, c.width * 0.5) << "left";
        EXPECT_EQ(route[2].name(), "topCor");
        // The direction shows in the first corner after the top: the right one when clockwise, the
        // left one otherwise.
        EXPECT_EQ(route[3].name(), c.clockwise ? "rtCor" : "ltCor");
    }
}

TEST_F(PlanParametersTest, TurnValueIsThePreTurnUnlessBelowTheVehiclesMinimum) {
    struct Case {
        const char* label;
        double minTurnAngle;
        double preTurnAngle;
        // The table follows from taking the pre-turn only if it exceeds the minimum. A comparison
        // with NaN is false, so the minimum wins in both NaN cases: 10 for a NaN pre-turn, NaN for
        // a NaN minimum.
        double expected;
    };
    // clang-format off
    const Case cases[] = {
        {"pre-turn above the minimum", 10.0, 25.0, 25.0},
        {"pre-turn below the minimum", 10.0, 5.0, 10.0},
        {"equal", 12.5, 12.5, 12.5},
        {"pre-turn NaN", 10.0, kNaN, 10.0},
        {"minimum NaN", kNaN, 25.0, kNaN},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Plan turnPlan = makePlan(origin, destination, c.minTurnAngle);
        // The minimum is read from the vehicle of the installed plan, so each pass installs its
        // own plan before planning.
        planner.setResult(turnPlan);
        target.preTurnAngle() = c.preTurnAngle;
        const std::vector<Waypoint> route = planRoute();
        ASSERT_EQ(route.size(), 11u);
        // In the clockwise loop these are topCor, rightCor and topCor_End.
        for (const std::size_t i : {2u, 4u, 10u}) {
            SCOPED_TRACE(route[i].name());
            const double radius = route[i].orbitRadius().getAsDouble();
            // NaN is unequal even to itself, so EXPECT_EQ could not confirm it.
            if (std::isnan(c.expected)) {
                EXPECT_TRUE(std::isnan(radius));
            } else {
                EXPECT_EQ(radius, c.expected);
            }
        }
    }
}

TEST_F(PlanParametersTest, RotationInDegreesReachesTheLoopAsAQuarterTurn) {
    // Planned before the key is set, since both routes come from the same target.
    const std::vector<Waypoint> unturned = planRoute();
    target.properties()[CPLString("rectRotate")] = 90;
    const std::vector<Waypoint> turned = planRoute();
    ASSERT_EQ(unturned.size(), 11u);
    ASSERT_EQ(turned.size(), 11u);
    // The property is in degrees while the check takes radians: 90 becomes about 1.5708.
    expectTurnedAbout(unturned, turned, fire, 90.0 * 3.141592653589793 / 180.0);
    // A quarter turn towards +y puts the top of the loop west of the fire.
    EXPECT_LT(turned[2].position().x, fire.x);
}

// Distinguishes where planning goes wrong: in the geodesy (after the route type is marked)
// or in the parameter reads (before it).
class FaultyGeodesy : public ScopedGeodesyOverride {
public:
    enum class Fault { StdException, NotAnException };
    explicit FaultyGeodesy(Fault fault) : fault_(fault) {}

    Coordinate destination(const GeoSpheroid&, const Coordinate&, double, double, double) override {
        if (fault_ == Fault::StdException) throw std::runtime_error("boom");
        // An int carries no what(), so it cannot be reported as an ordinary failure and has to
        // reach the handler for unknown exceptions.
        throw 7;
    }
    // Does not throw, so that a fault can come only from a destination call.
    double distance(const GeoSpheroid&, const Coordinate&, const Coordinate&) override {
        return 0.0;
    }

private:
    Fault fault_;
};

enum class Line { None, Failure, Fatal };
// Tells how far the hook came, as it marks the route type partway through. EitherWay leaves the
// order open where the test does not depend on it.
enum class RouteType { Written, Untouched, EitherWay };

struct FailureCase {
    const char* label;
    void (*arrange)(Target&);
    // Null means the real geodesy is used; otherwise it points to one of the constants below.
    const FaultyGeodesy::Fault* fault;
    Line line;
    const char* what;  // the reported text, or nullptr for any
    RouteType routeType;
};

const FaultyGeodesy::Fault kThrowsStd = FaultyGeodesy::Fault::StdException;
const FaultyGeodesy::Fault kThrowsInt = FaultyGeodesy::Fault::NotAnException;

void leaveAsIs(Target&) {}
void widthIsText(Target& t) {
    t.properties()[CPLString("rectWidth")] = "wide";
}
void clockwiseIsText(Target& t) {
    t.properties()[CPLString("rectClockwise")] = "maybe";
}
void noRelativeHeight(Target& t) {
    t.properties().erase(CPLString("relativeHeight"));
}
// The pre-turn angle is read after the route type is marked, unlike the relative height and the
// rectangle keys. The table therefore expects Written here and Untouched for those.
void noPreTurnAngle(Target& t) {
    t.properties().erase(CPLString("preTurnAngle"));
}
// The type alone passes as a readable point, so the failure comes only when the vertex is needed.
void pointWithoutVertex(Target& t) {
    t.shape() = Geometry(GeometryType::PointZM);
}
// An unreadable width as well: a target that is not a point is not read at all.
void plainPoint(Target& t) {
    t.shape() = Geometry(GeometryType::Point, t.shape().vertices());
    widthIsText(t);
}
// Having z is not enough, m is required too. The unreadable width would produce a line if the hook
// went on to read parameters.
void pointWithHeightOnly(Target& t) {
    t.shape() = Geometry(GeometryType::PointZ, t.shape().vertices());
    widthIsText(t);
}
void polygon(Target& t) {
    // A copy, because the assignment below replaces the shape that holds this vertex. It is used
    // as both first and last vertex to close the ring.
    const Coordinate fire = t.shape().vertices().front();
    t.shape() =
        Geometry(GeometryType::PolygonZM, {fire, Coordinate(fire.x + 10, fire.y, fire.z, fire.m),
                                           Coordinate(fire.x, fire.y + 10, fire.z, fire.m), fire});
}

TEST_F(PlanParametersTest, FailuresBecomeOneLineAndAnEmptyRoute) {
    // clang-format off
    const FailureCase cases[] = {
        {"geodesy throws a std::exception", leaveAsIs, &kThrowsStd, Line::Failure, "boom",
         RouteType::Written},
        {"geodesy throws an int", leaveAsIs, &kThrowsInt, Line::Fatal, nullptr,
         RouteType::Written},
        {"width that is no number", widthIsText, nullptr, Line::Failure, nullptr,
         RouteType::Untouched},
        {"direction that is no boolean", clockwiseIsText, nullptr, Line::Failure, nullptr,
         RouteType::Untouched},
        {"no relative height", noRelativeHeight, nullptr, Line::Failure, nullptr,
         RouteType::Untouched},
        {"no pre-turn angle", noPreTurnAngle, nullptr, Line::Failure, nullptr,
         RouteType::Written},
        {"point without a vertex", pointWithoutVertex, nullptr, Line::Failure, nullptr,
         RouteType::EitherWay},
        {"point without z and m", plainPoint, nullptr, Line::None, nullptr,
         RouteType::Untouched},
        {"point with z only", pointWithHeightOnly, nullptr, Line::None, nullptr,
         RouteType::Untouched},
        {"polygon", polygon, nullptr, Line::None, nullptr, RouteType::Untouched},
    };
    // clang-format on
    const std::regex failureLine(std::string("^(") + kStampPattern +
                                 R"() \[Failure\] -> (.+) in )" + kHookName + "$");
    // Has no place for an exception's text, since nothing can be learned from an unknown one.
    const std::regex fatalLine(std::string("^") + kStampPattern +
                               R"( \[Fatal\] -> Unknown exception in )" + kHookName + "$");
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new plan for each case, or a route type written by an earlier case would count as
        // written by this one.
        Plan failingPlan = makePlan(origin, destination, 10.0);
        planner.setResult(failingPlan);
        Target failingTarget = makeFireTarget(fire);
        c.arrange(failingTarget);

        ErrorLineCapture capture;
        std::vector<Waypoint> route;
        // The faulty geodesy lives in a block of its own, so it is gone before the next case
        // builds its plan and target.
        if (c.fault) {
            FaultyGeodesy geodesy(*c.fault);
            route = planner.planNormalRoute(failingTarget, failIfCalled());
        } else {
            route = planner.planNormalRoute(failingTarget, failIfCalled());
        }
        EXPECT_TRUE(route.empty());

        if (c.line == Line::None) {
            EXPECT_TRUE(capture.lines().empty());
        } else {
            ASSERT_EQ(capture.lines().size(), 1u);
            const ErrorLine& line = capture.lines().front();
            // Both kinds of line are sent as debug messages without an error number. Failure and
            // Fatal differ only in the text.
            EXPECT_EQ(line.errorClass, CE_Debug);
            EXPECT_EQ(line.number, CPLE_None);
            std::smatch match;
            if (c.line == Line::Failure) {
                // Fatal, because match is read next. Group 1 is the stamp and group 2 the reported
                // text, which holds only while kStampPattern brings no groups of its own.
                ASSERT_TRUE(std::regex_match(line.message, match, failureLine)) << line.message;
                if (c.what) {
                    EXPECT_EQ(match[2].str(), c.what);
                }
            } else {
                EXPECT_TRUE(std::regex_match(line.message, fatalLine)) << line.message;
            }
        }

        const bool written = hasProperty(failingPlan, "assitantRouteType");
        if (c.routeType == RouteType::Written) {
            ASSERT_TRUE(written);
            EXPECT_EQ(failingPlan.assitantRouteType().getAsString(), "DirectFixedAlt");
        } else if (c.routeType == RouteType::Untouched) {
            EXPECT_FALSE(written);
        }
        EXPECT_TRUE(failingPlan.route().empty()) << "the hook hands the route back, it sets none";
    }
}

// The stamp is the local time of the failure, not the universal one.
TEST_F(PlanParametersTest, FailureStampIsTheLocalTime) {
    const char* previous = std::getenv("TZ");
    // Copied, because setenv may invalidate the string that getenv returned.
    const std::string saved = previous ? previous : "";
    // Five and a half hours east of Greenwich, so a universal time cannot pass for it.
    setenv("TZ", "XST-5:30", 1);
    // localtime_r is not required to look at TZ itself, so the change is applied explicitly, and
    // again after the restore.
    tzset();

    auto localNow = [] {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // Holds the 19 characters of the stamp and the terminating zero.
        char text[20];
        std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
        return std::string(text);
    };
    target.properties()[CPLString("rectWidth")] = "wide";
    ErrorLineCapture capture;
    // The failure happens between two readings of the clock, so its stamp must lie between them,
    // equal ends included.
    const std::string before = localNow();
    EXPECT_TRUE(planRoute().empty());
    const std::string after = localNow();

    // The zone is restored before the fatal assertion below, which would otherwise leave the test
    // early with TZ still changed. An unset variable is unset again and not left empty.
    if (previous) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();

    ASSERT_EQ(capture.lines().size(), 1u);
    const std::string stamp = capture.lines().front().message.substr(0, 19);
    EXPECT_TRUE(std::regex_match(stamp, std::regex(kStampPattern))) << stamp;
    // Comparing text compares time here, as the fields have fixed widths, are padded with zeros
    // and run from year to second: 09:59:59 sorts before 10:00:00. A universal stamp would be five
    // and a half hours behind and fall below the lower bound.
    EXPECT_LE(before, stamp);
    EXPECT_LE(stamp, after);
}

}  // namespace
}  // namespace firepoint_test
