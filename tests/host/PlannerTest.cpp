/*
 * Tests how a planner shares its state between copies, fills an installed plan, refuses operations
 * the host does not provide and saves a route as GeoJSON. A small subclass supplies a fixed
 * waypoint list through the virtual planNormalRoute, so replan can be followed from that list to
 * the plan's route without real planning. The plan has to be installed with setResult before
 * result, replan or saveRouteJSONFile is called, and the tests also try each of these without one.
 * The file tests write into a scratch folder and read the result back through OGR.
 */
#include "ScratchFolderTest.h"
#include "VectorFileReader.h"
#include "vek/qor/msn/Planner.h"

#include <gdal.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ogr_api.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "vek/qor/msn/Actpoint.h"

namespace {

using namespace vek::qor::msn;
using ::testing::HasSubstr;

// A planner whose route is a fixed list, and which opens the host's protected operations.
class ListPlanner : public Planner {
public:
    explicit ListPlanner(std::vector<Waypoint> route = {}) : route_(std::move(route)) {}

    using Planner::planCornerRoute;
    using Planner::planFeederRoute;
    using Planner::planFollowRoute;
    using Planner::planNormalRoute;

    // Record that replan reached the override and with which object. The target is kept by
    // address, so the test can tell the caller's own target from a copy.
    int calls = 0;
    Target* lastTarget = nullptr;

protected:
    // Ignores the progress callback and returns a copy of the stored list, so repeated calls plan
    // the same route.
    std::vector<Waypoint> planNormalRoute(Target& target, ProgressCallback) override {
        ++calls;
        lastTarget = &target;
        return route_;
    }

private:
    std::vector<Waypoint> route_;
};

// The base planner's own planNormalRoute, reachable from a test.
class BarePlanner : public Planner {
public:
    using Planner::planNormalRoute;
};

// Builds one waypoint per name, spaced so that each can be told apart by position: x grows by
// 1000, y is twice x and the height is 100. The fourth point is therefore at x 3000, y 6000.
std::vector<Waypoint> namedPoints(const std::vector<const char*>& names) {
    std::vector<Waypoint> points;
    double x = 0;
    for (const char* name : names) {
        Waypoint point(Coordinate(x, 2 * x, 100, kHostMeasure));
        point.name() = name;
        points.push_back(point);
        x += 1000;
    }
    return points;
}

TEST(PlannerTest, CopiesShareTheState) {
    Planner original;
    ASSERT_TRUE(original.state);
    EXPECT_EQ(original.context, nullptr);
    // The count shows who shares the state: 1 for a fresh planner, 2 after the copy below and 3
    // once another planner is assigned from it.
    EXPECT_EQ(original.state.use_count(), 1);
    // Only the address of this variable matters. It shows that the context pointer is carried over
    // as it is.
    int marker = 0;
    original.context = &marker;

    const Planner copy(original);
    EXPECT_EQ(copy.context, &marker);
    EXPECT_EQ(copy.state.get(), original.state.get());
    EXPECT_EQ(original.state.use_count(), 2);

    Planner other;
    // A weak pointer watches the state that is about to be replaced without keeping it alive, so
    // expired() later tells whether it was really freed.
    const std::weak_ptr<PlannerState> othersOldState = other.state;
    other = original;
    EXPECT_EQ(other.context, &marker);
    EXPECT_EQ(other.state.get(), original.state.get());
    EXPECT_EQ(original.state.use_count(), 3);
    // The last reference to the replaced state was let go.
    EXPECT_TRUE(othersOldState.expired());

    // Assigning through an alias must leave the count at 3. A changed count would mean a reference
    // was leaked or dropped on the way.
    Planner& alias = other;
    Planner& self = (other = alias);
    EXPECT_EQ(&self, &other);
    EXPECT_EQ(other.state.get(), original.state.get());
    EXPECT_EQ(original.state.use_count(), 3);

    // A lone planner assigned to itself keeps its state alive.
    Planner lone;
    // A raw pointer, because a second shared_ptr would raise the count to 2 and hide the case
    // under test. With a single owner, an assignment that let go of the old state first would
    // destroy it.
    const PlannerState* loneState = lone.state.get();
    Planner& loneAlias = lone;
    lone = loneAlias;
    EXPECT_EQ(lone.state.get(), loneState);
    EXPECT_EQ(lone.state.use_count(), 1);
    lone.state->spheroid = vek::qor::qnt::GeoSpheroid();  // still a live object
}

TEST(PlannerTest, ResultIsTheInstalledPlanItself) {
    Planner planner;
    // Both the mutable and the const accessor throw while no plan is installed, instead of
    // returning an empty plan.
    EXPECT_THROW(planner.result(), std::logic_error);
    EXPECT_THROW(static_cast<const Planner&>(planner).result(), std::logic_error);

    Plan plan("survey");
    planner.setResult(plan);
    // The planner refers to the caller's plan and makes no copy, so the plan must outlive any use
    // of the planner's result.
    EXPECT_EQ(&planner.result(), &plan);
    EXPECT_EQ(static_cast<const Planner&>(planner).result().name(), "survey");

    // Copies of the planner share the state and so the installed plan.
    Planner copy(planner);
    EXPECT_EQ(&copy.result(), &plan);
}

TEST(PlannerTest, ReplanMakesThePlannedListTheRoute) {
    ListPlanner planner(namedPoints({"preCor", "fireCor", "topCor", "rtCor"}));
    Plan plan;
    Target target("fire");
    planner.setResult(plan);
    int progressCalls = 0;
    // The list returned by planNormalRoute ends up in the installed plan, and replan returns the
    // planner itself, so calls can be chained.
    Planner& returned = planner.replan(target, false, [&](double, const char*, void*) {
        ++progressCalls;
        return 1;
    });
    EXPECT_EQ(&returned, &planner);
    EXPECT_EQ(planner.calls, 1);
    EXPECT_EQ(planner.lastTarget, &target);

    const std::vector<Waypoint> route = plan.route().waypoints();
    // Fatal, because the lines below index the vector without a further check.
    ASSERT_EQ(route.size(), 4u);
    EXPECT_EQ(route[0].name(), "preCor");
    EXPECT_EQ(route[1].name(), "fireCor");
    EXPECT_EQ(route[2].name(), "topCor");
    EXPECT_EQ(route[3].name(), "rtCor");
    EXPECT_EQ(route[3].position().x, 3000);

    // Through the base class the virtual planNormalRoute is reached just the same.
    ListPlanner second(namedPoints({"only"}));
    Planner& base = second;
    base.setResult(plan);
    // The plan still holds four points from the first run. Its size must become 1, not 5, since
    // replan replaces the route and does not append. A null callback is accepted.
    base.replan(target, false, nullptr);
    ASSERT_EQ(plan.route().size(), 1u);
    EXPECT_EQ(plan.route().waypoint(0).name(), "only");
}

TEST(PlannerTest, ReplanWithTerrainFollowingIsRefused) {
    ListPlanner planner(namedPoints({"a", "b"}));
    Plan plan;
    Target target;
    planner.setResult(plan);
    // A try block is used because the message is checked as well as the type. FAIL leaves the test
    // function at once, without passing through the handler.
    try {
        planner.replan(target, true, nullptr);
        FAIL() << "terrain following was not refused";
    } catch (const std::logic_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("not provided by this host"));
    }
    // The refusal leaves the plan without a route, although the planner had two points ready.
    EXPECT_TRUE(plan.route().empty());

    // Without a plan installed there is nowhere to plan into.
    ListPlanner unplanned(namedPoints({"a"}));
    EXPECT_THROW(unplanned.replan(target, false, nullptr), std::logic_error);
}

TEST(PlannerTest, OperationsThisHostLacksSaySo) {
    ListPlanner planner;
    BarePlanner bare;
    const Route route(namedPoints({"a", "b"}));
    const std::pair<Coordinate, Coordinate> leg{Coordinate(0, 0), Coordinate(1, 1)};
    Target target;
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    // The lambdas hold the locals by reference, which works because they run inside this test.
    // Wrapping the calls lets operations with quite different parameters share one check of the
    // exception type and text.
    const Case cases[] = {
        {"doFollowTerrain", [&] { planner.doFollowTerrain(route, 100, 0, 0, 0); }},
        {"doRotorFollowTerrain", [&] { planner.doRotorFollowTerrain(route, 100, 0, 0, 0); }},
        {"doFollowLine", [&] { planner.doFollowLine(route, 10, 0, 0, 0); }},
        {"doRotorFollowLine", [&] { planner.doRotorFollowLine(route, 10, 0, 0, 0); }},
        {"doMonitoringFollowTerrain",
         [&] { planner.doMonitoringFollowTerrain(route, 100, 0, 0, 0); }},
        {"switchEnterPointByIndex", [&] { planner.switchEnterPointByIndex(1); }},
        {"planFeederRoute", [&] { planner.planFeederRoute(leg, leg); }},
        {"planCornerRoute", [&] { planner.planCornerRoute(leg, leg, true, 50); }},
        {"planFollowRoute", [&] { planner.planFollowRoute(Geometry(), 10, 0, 0, false, false); }},
        {"planNormalRoute of the base planner", [&] { bare.planNormalRoute(target, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            // Unlike FAIL, this records the failure and carries on, so one operation that does not
            // throw does not hide the remaining rows.
            ADD_FAILURE() << "no exception";
        } catch (const std::logic_error& error) {
            EXPECT_THAT(error.what(), HasSubstr("not provided by this host"));
        }
    }
}

// Takes scratch_, the folder the tests below write to, from its base class.
class RouteFileTest : public firepoint::testing::ScratchFolderTest {};

TEST_F(RouteFileTest, SavedRouteIsGeoJsonThatOgrReadsBack) {
    Planner planner;
    // A reference into the planner's shared state, so the points are projected with the spheroid
    // of the same planner that later saves them.
    const auto& spheroid = planner.state->spheroid;
    struct Point {
        const char* name;
        double longitude;
        double latitude;
        double height;
    };
    // Across the antimeridian, so the grid's unwrapped longitudes must be folded back.
    const Point places[] = {{"preCor", 179.9995, 30.5, 0.0},
                            {"fireCor", 179.9999, 30.5001, 150.0},
                            {"topCor", -179.9998, 30.5004, 150.5}};
    std::vector<Waypoint> points;
    for (const Point& place : places) {
        Coordinate position =
            spheroid.fromGeographic(place.longitude, place.latitude, place.height);
        // Positions the planner computes on the grid are not wrapped at 180°.
        if (place.longitude < 0) {
            // West longitudes are continued eastwards: -179.9998 + 360 = 180.0002, just past the
            // 179.9999 of the point before. The saved file must show -179.9998 again, which is
            // what the check against place.longitude demands.
            position =
                spheroid.fromGeographic(place.longitude + 360.0, place.latitude, place.height);
        }
        Waypoint point(position);
        point.name() = place.name;
        points.push_back(point);
    }
    // Extra attributes go on two points only, one as a free property and two through dedicated
    // accessors. All three must come back as fields under the names checked below.
    points[1].properties()["photoType"] = "VL";
    points[1].orbitTime() = 10;
    points[2].orbitRadius() = 32.5;

    Plan plan;
    plan.setRoute(points);
    planner.setResult(plan);
    const std::filesystem::path path = scratch_ / "route.geojson";
    planner.saveRouteJSONFile(CPLString(path.string()));

    const firepoint::testing::VectorFileRead file = firepoint::testing::readVectorFile(path);
    // Fatal, as are the two size checks, because the loop indexes features and places in parallel
    // and relies on the file keeping the route's order.
    ASSERT_TRUE(file.opened) << "OGR cannot read " << path;
    EXPECT_EQ(file.driver, "GeoJSON");
    ASSERT_EQ(file.layers.size(), 1u);
    ASSERT_EQ(file.features.size(), 3u);
    for (std::size_t i = 0; i < file.features.size(); ++i) {
        const Point& place = places[i];
        const firepoint::testing::FeatureRead& feature = file.features[i];
        SCOPED_TRACE(place.name);
        EXPECT_EQ(feature.field("name"), place.name);
        EXPECT_EQ(feature.geometry, wkbPoint);
        ASSERT_EQ(feature.vertices.size(), 1u);
        // RFC 7946: longitude, latitude, height, with longitude inside [-180, 180].
        EXPECT_NEAR(feature.vertices[0][0], place.longitude, 1e-9);
        // A degree of latitude is about 111 km, so 1e-9 degrees is about a tenth of a millimetre.
        // Coordinates written with too few decimals would fail here.
        EXPECT_NEAR(feature.vertices[0][1], place.latitude, 1e-9);
        EXPECT_NEAR(feature.vertices[0][2], place.height, 1e-9);
        if (std::string(place.name) == "fireCor") {
            // Fields are compared as text, so the number 10 has to read back as "10" without a
            // decimal part.
            EXPECT_EQ(feature.field("photoType"), "VL");
            EXPECT_EQ(feature.field("orbitTime"), "10");
        }
        if (std::string(place.name) == "topCor") {
            EXPECT_EQ(feature.field("orbitRadius"), "32.5");
        }
    }
    // A finished save must not leave a file with this suffix beside the target.
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".partial"));
}

TEST_F(RouteFileTest, UnwritablePathThrowsAndLeavesNoFile) {
    Planner planner;
    Plan plan;
    plan.setRoute(namedPoints({"a", "b"}));
    planner.setResult(plan);

    const std::filesystem::path existingDirectory = scratch_ / "taken";
    // The inner folder makes the directory non-empty, so a plain remove could not delete it, and
    // its survival is checked after the failed saves.
    std::filesystem::create_directories(existingDirectory / "inside");
    struct Case {
        const char* name;
        std::filesystem::path path;
    };
    const Case cases[] = {
        {"missing parent directory", scratch_ / "missing" / "route.geojson"},
        {"path is a directory", existingDirectory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            planner.saveRouteJSONFile(CPLString(c.path.string()));
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& error) {
            // The message has to name the path, so that a user can tell which file could not be
            // written.
            EXPECT_THAT(error.what(), HasSubstr(c.path.string()));
        }
        EXPECT_FALSE(std::filesystem::exists(c.path.string() + ".partial"));
    }
    // Saving does not create missing parent folders, not even when it fails afterwards.
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "missing"));
    EXPECT_TRUE(std::filesystem::is_directory(existingDirectory / "inside"));
    // Only what the test made itself is left in its directory.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_)) {
        left.push_back(entry.path().filename().string());
    }
    // One entry is expected, so the unspecified order of directory iteration does not matter.
    EXPECT_EQ(left, std::vector<std::string>{"taken"});

    // No plan installed: nothing to write, nothing written.
    Planner unplanned;
    const std::filesystem::path path = scratch_ / "none.geojson";
    // A missing plan is reported as logic_error, while trouble with the file is a runtime_error,
    // so callers can tell misuse from an I/O failure.
    EXPECT_THROW(unplanned.saveRouteJSONFile(CPLString(path.string())), std::logic_error);
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
