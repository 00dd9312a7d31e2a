// The circles a winged aircraft's mission flies, found from its items at the stops they circle,
// and measured against the terrain on their whole circumference.
#include <GeographicLib/Geodesic.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "TestRaster.h"
#include "flightpath/FlightPath.h"
#include "mavlink/MavlinkMission.h"
#include "planning/CircleTerrain.h"
#include "terrain/TerrainModel.h"

namespace firepoint::tools {
namespace {

// A fire at (-120.66, 38.73, 400 m) with three points 150 m above it: "preCor" flown through,
// "side" held 10 s (orbit radius 30), "closing" held 1200 s (no radius of its own); the base 3 km
// west, at 400 m.
MissionRequest requestFor(VehicleType type, double loiterRadius) {
    MissionRequest request;
    request.home = {38.73, -120.695, 400.0};
    request.destination = request.home;
    request.fire = {38.73, -120.66, 400.0};
    request.relativeHeight = 150.0;
    request.airframe = Airframe{type, loiterRadius};
    request.speeds = defaultSpeeds(type);
    const double longitudes[] = {-120.662, -120.6595, -120.6605};
    const char* names[] = {"preCor", "side", "closing"};
    for (int i = 0; i < 3; ++i) {
        MissionPoint point;
        point.place = {38.7305, longitudes[i], 550.0};
        point.name = names[i];
        request.route.push_back(point);
    }
    request.route[1].orbitTime = 10.0;
    request.route[1].orbitRadius = 30.0;
    request.route[2].orbitTime = 1200.0;
    return request;
}

struct Found {
    std::string name;
    double radius;
    double lowest;
    FlightLegKind kind;
};

std::vector<Found> circlesOf(const MissionRequest& request, bool climbsOverOrigin) {
    const FlightPath path = flightPathOf(request);
    std::vector<Found> found;
    for (const CircleFlown& circle : circlesFlown(request, path, buildMissionItems(request), climbsOverOrigin)) {
        found.push_back({path.stops[circle.stop].name, circle.radiusMetres, circle.centre.altitude, circle.kind});
    }
    return found;
}

// Every hold and every loiter to an altitude is a circle on at least the airframe's radius, the
// approach point's among them; a multirotor holds over its points. In a sortie the climb over the
// previous fire's closing point is one more, from that point's height.
TEST(CircleTerrain, FindsEveryCircleTheMissionFlies) {
    const std::vector<Found> none = circlesOf(requestFor(VehicleType::Multirotor, 0.0), false);
    EXPECT_TRUE(none.empty());

    const std::vector<Found> quadplane = circlesOf(requestFor(VehicleType::Quadplane, 60.0), false);
    ASSERT_EQ(quadplane.size(), 3u);
    EXPECT_EQ(quadplane[0].name, "side");
    EXPECT_EQ(quadplane[0].radius, 60.0);
    EXPECT_EQ(quadplane[0].lowest, 550.0);
    EXPECT_EQ(quadplane[0].kind, FlightLegKind::Route);
    EXPECT_EQ(quadplane[1].name, "closing");
    EXPECT_EQ(quadplane[1].radius, 60.0);
    EXPECT_EQ(quadplane[2].name, "approach point");
    EXPECT_EQ(quadplane[2].kind, FlightLegKind::LandingApproach);
    // Entered at the closing point's 550 m, left at the approach altitude's 550 m.
    EXPECT_EQ(quadplane[2].lowest, 550.0);

    // A radius of its own wider than the airframe's is written, and flown by autopilots that read
    // it; ArduPlane flies its own loiter radius there, the airframe's.
    MissionRequest wide = requestFor(VehicleType::FixedWing, 20.0);
    wide.route[2].orbitRadius = 45.0;
    const std::vector<Found> fixedWing = circlesOf(wide, false);
    ASSERT_EQ(fixedWing.size(), 5u);
    EXPECT_EQ(fixedWing[0].name, "side");
    EXPECT_EQ(fixedWing[0].radius, 30.0);
    EXPECT_EQ(fixedWing[1].name, "side");
    EXPECT_EQ(fixedWing[1].radius, 20.0);
    EXPECT_EQ(fixedWing[2].name, "closing");
    EXPECT_EQ(fixedWing[2].radius, 45.0);
    EXPECT_EQ(fixedWing[3].radius, 20.0);
    EXPECT_EQ(fixedWing[4].name, "approach point");
    EXPECT_EQ(fixedWing[4].radius, 20.0);

    // Over the previous fire's closing point, 100 m below the next route's height.
    MissionRequest next = requestFor(VehicleType::Quadplane, 60.0);
    next.home.altitude = 300.0;  // the closing point's 450 m less the relative height
    const std::vector<Found> sortie = circlesOf(next, true);
    ASSERT_EQ(sortie.size(), 4u);
    EXPECT_EQ(sortie[0].name, "origin");
    EXPECT_EQ(sortie[0].lowest, 450.0);
    EXPECT_EQ(sortie[0].kind, FlightLegKind::TakeOff);
    EXPECT_EQ(circlesOf(next, false).size(), 3u);
}

// A 100 m circle about (-120.66, 38.73) over 0.0002-degree cells: high ground only on its northern
// arc is met there; a void on it is a void whatever lies around it on the circle.
TEST(CircleTerrain, MeasuresTheWholeCircumference) {
    const double west = -120.664;
    const double north = 38.734;
    const double cell = 0.0002;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const CircleFlown circle{0, MissionPlace{38.73, -120.66, 500.0}, 100.0, FlightLegKind::Route};
    struct Case {
        const char* what;
        firepoint::testing::CellHeight height;
        double least;
        bool isVoid;
    };
    // Cell rows 12 to 17 lie 60 to 170 m north of the centre; the circle's top is 100 m north.
    const Case cases[] = {
        {"flat", [](int, int) { return 300.0; }, 200.0, false},
        {"north of the centre", [](int, int row) { return row >= 12 && row < 17 ? 480.0 : 300.0; }, 20.0, false},
        {"void in the north", [&](int, int row) { return row >= 12 && row < 17 ? nan : 300.0; }, 200.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = std::string("/vsimem/circle-") + std::to_string(&c - cases) + ".tif";
        firepoint::testing::writeTestRaster(path, 4326, west, north, cell, 40, 40, c.height);
        const TerrainModel terrain(path);
        const MeasuredLeg measured = measureCircle(circle, "side", terrain);
        EXPECT_EQ(measured.role, "circle");
        EXPECT_EQ(measured.radiusMetres, 100.0);
        EXPECT_NEAR(measured.lengthMetres, 2.0 * 3.14159265358979 * 100.0, 0.2);
        ASSERT_TRUE(measured.leastClearance);
        EXPECT_NEAR(*measured.leastClearance, c.least, 1e-6);
        EXPECT_EQ(measured.holeMetres > 0.0, c.isVoid);
        if (c.least < 100.0) {
            // At the top of the circle, its first point.
            EXPECT_LT(std::fmin(measured.leastAtMetres, measured.lengthMetres - measured.leastAtMetres), 60.0);
            EXPECT_GT(measured.leastAt.latitude, 38.73);
        }
    }
}

}  // namespace
}  // namespace firepoint::tools
