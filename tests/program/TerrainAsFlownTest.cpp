// The built firepoint-plan with --dem on rasters made here, judged on what the aircraft flies: the
// circles a winged aircraft flies about the points, a fixed-wing glide over ground that rises
// gently or has a hill in the way, stated heights that are not the terrain's, a loop smaller than
// the circles flown about it, and a mission item at 0, 0.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <GeographicLib/Geodesic.hpp>

#include "ProgramRunner.h"
#include "ScratchFolderTest.h"
#include "TestRaster.h"

namespace {

namespace fs = std::filesystem;
using firepoint::testing::Outcome;
using firepoint::testing::runProgram;
using firepoint::testing::writeFile;

const std::string kProgram = FIREPOINT_PLAN_PROGRAM;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The examples' fire and base, 5 km apart; the route at 762 m, 150 m above the fire's 612 m.
constexpr double kFireLongitude = -120.6532;
constexpr double kFireLatitude = 38.7241;
constexpr double kBaseLongitude = -120.7001;
constexpr double kBaseLatitude = 38.6952;

// `vehicle` goes into the mission's "vehicle" object, `properties` into its "properties".
std::string missionText(const std::string& vehicle,
                        const std::string& properties = R"("rectWidth": 120, "rectHeight": 80)",
                        double fireHeight = 612.0) {
    return R"({
  "fire": [-120.6532, 38.7241, )" +
           std::to_string(fireHeight) + R"(],
  "origin": [-120.7001, 38.6952, 540.0],
  "destination": [-120.7001, 38.6952, 540.0],
  "relativeHeight": 150,
  "vehicle": { "minTurnAngle": 30)" +
           (vehicle.empty() ? "" : ", " + vehicle) + R"( },
  "properties": { )" +
           properties + R"( }
})";
}

// Rasters in degrees: cells of 0.0005 degrees (about 43 m east-west, 56 m north-south) from
// (-120.72, 38.76), 240 x 200 of them: 8 km round the fire and over the base.
constexpr double kWest = -120.72;
constexpr double kNorth = 38.76;
constexpr double kCell = 0.0005;
constexpr int kColumns = 240;
constexpr int kRows = 200;
constexpr double kPlain = 540.0;
constexpr double kPi = 3.14159265358979323846;

constexpr double kFineWest = kFireLongitude - 0.003;
constexpr double kFineNorth = kFireLatitude + 0.003;
constexpr double kFineCell = 0.0001;

double centreLongitude(int column, double west = kWest, double cell = kCell) {
    return west + (column + 0.5) * cell;
}
double centreLatitude(int row, double north = kNorth, double cell = kCell) {
    return north - (row + 0.5) * cell;
}

// Metres from (`longitude`, `latitude`) to the cell centre, and its azimuth (degrees).
double metresBetween(double longitude, double latitude, int column, int row, double* azimuth = nullptr) {
    double distance = 0.0;
    double forward = 0.0;
    double back = 0.0;
    GeographicLib::Geodesic::WGS84().Inverse(latitude, longitude, centreLatitude(row), centreLongitude(column),
                                             distance, forward, back);
    if (azimuth != nullptr) *azimuth = forward;
    return distance;
}

// The point `metres` from the fire at `azimuth` degrees.
void fromFire(double metres, double azimuth, double& longitude, double& latitude) {
    GeographicLib::Geodesic::WGS84().Direct(kFireLatitude, kFireLongitude, azimuth, metres, latitude, longitude);
}

class TerrainAsFlown : public firepoint::testing::ScratchFolderTest {
protected:
    std::string raster(const std::string& name, const firepoint::testing::CellHeight& height) {
        const std::string path = file(name);
        firepoint::testing::writeTestRaster(path, 4326, kWest, kNorth, kCell, kColumns, kRows, height);
        return path;
    }
    // A raster of 0.0001-degree cells (9 m east-west, 11 m north-south) 300 m round the fire.
    std::string fineRaster(const std::string& name, const firepoint::testing::CellHeight& height) {
        const std::string path = file(name);
        firepoint::testing::writeTestRaster(path, 4326, kFineWest, kFineNorth, kFineCell, 60, 60, height);
        return path;
    }
    std::string mission(const std::string& name, const std::string& text) {
        writeFile(file(name), text);
        return file(name);
    }
    Outcome run(const std::vector<std::string>& arguments) { return runProgram(kProgram, arguments, {}, scratch_); }
    std::string file(const std::string& name) const { return (scratch_ / name).string(); }
};

// Ground at 800 m from 35 to 85 m north of topCor (40 m north of the fire), inside the 60 m circle
// a quadplane flies about it, under a loop at 762 m: the straight legs between the points pass
// south of it, the circle over it. Once every clearance was 222 m; now the circle is named and
// the route refused, or lifted clear of it as a whole. A multirotor holds over the points and
// does not meet it.
TEST_F(TerrainAsFlown, HighGroundInsideACircleFlownRefusesTheRouteOrLiftsIt) {
    double topLongitude = 0.0;
    double topLatitude = 0.0;
    fromFire(40.0, 0.0, topLongitude, topLatitude);
    const std::string dem = fineRaster("north-of-top.tif", [&](int c, int r) {
        double north = 0.0;
        double east = 0.0;
        const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
        wgs84.Inverse(topLatitude, topLongitude, centreLatitude(r, kFineNorth, kFineCell), topLongitude, north);
        wgs84.Inverse(topLatitude, topLongitude, topLatitude, centreLongitude(c, kFineWest, kFineCell), east);
        const bool northOfTop = centreLatitude(r, kFineNorth, kFineCell) > topLatitude;
        // The fire's own ground at 600 m, within the tolerance of its stated 612 m.
        return northOfTop && north > 35.0 && north < 85.0 && east < 30.0 ? 800.0 : 600.0;
    });
    const std::string quadplane = mission("quadplane.json", missionText(R"("type": "quadplane")"));
    const Outcome refused = run({quadplane, "--dem", dem, "-o", file("quadplane.plan")});
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_TRUE(contains(refused.err, "not planned: the route does not clear the terrain by the minimum of 30 m"))
        << refused.err;
    EXPECT_TRUE(contains(refused.err, "circle of 60 m radius about topCor: least clearance -")) << refused.err;
    // The straight legs pass south of it.
    EXPECT_FALSE(contains(refused.err, " leg topCor -> ")) << refused.err;
    EXPECT_FALSE(fs::exists(file("quadplane.plan")));

    const Outcome lifted = run({quadplane, "--dem", dem, "--raise-loop", "-o", file("lifted.plan")});
    ASSERT_EQ(lifted.status, 0) << lifted.err;
    EXPECT_TRUE(contains(lifted.err, "warning: the whole route is lifted by ")) << lifted.err;
    EXPECT_TRUE(contains(lifted.err, "warning: circle of 60 m radius about topCor: least clearance -")) << lifted.err;
    // The table shows the circle among the legs, and the radius flown at the points.
    EXPECT_TRUE(contains(lifted.out, "circle")) << lifted.out;
    EXPECT_FALSE(contains(lifted.out, " 30  ")) << lifted.out;

    const std::string copter = mission("copter.json", missionText(""));
    const Outcome held = run({copter, "--dem", dem, "-o", file("copter.plan")});
    EXPECT_EQ(held.status, 0) << held.err;
    EXPECT_FALSE(contains(held.err, "circle")) << held.err;
}

// A ring of 800 m ground 1460-1540 m from the fire, under a fixed-wing aircraft that circles at
// 1500 m: no straight leg of the loop comes near it, every circle crosses it.
TEST_F(TerrainAsFlown, ARingOfHighGroundUnderWideCirclesIsMet) {
    const std::string dem = raster("ring.tif", [&](int c, int r) {
        const double distance = metresBetween(kFireLongitude, kFireLatitude, c, r);
        return distance > 1460.0 && distance < 1540.0 ? 800.0 : kPlain;
    });
    const std::string wide = mission("wide.json", missionText(R"("type": "fixedwing", "loiterRadius": 1500)"));
    const Outcome refused = run({wide, "--dem", dem, "-o", file("wide.plan")});
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_TRUE(contains(refused.err, "circle of 1500 m radius about topCor: least clearance -38.00 m")) << refused.err;
    EXPECT_FALSE(fs::exists(file("wide.plan")));
}

// A fixed-wing aircraft glides onto the base at 10 % from 150 m above it, 1500 m out. Flat
// ground and ground rising 0.33 % from the base towards the fire let it land (once the second
// was refused: what the glide needed was its whole height above the touchdown); a 600 m hill
// 800 m out, where the glide is 80 m above the base, is in its way.
TEST_F(TerrainAsFlown, TheGlidesClearanceTapersToTheTouchdown) {
    struct Case {
        const char* what;
        std::function<double(double metres, double azimuth)> ground;  // from the base
        bool lands;
    };
    double towardsFire = 0.0;
    double ignored = 0.0;
    double between = 0.0;
    GeographicLib::Geodesic::WGS84().Inverse(kBaseLatitude, kBaseLongitude, kFireLatitude, kFireLongitude, between,
                                             towardsFire, ignored);
    const Case cases[] = {
        {"flat", [](double, double) { return kPlain; }, true},
        {"rising 0.33 %",
         [&](double metres, double azimuth) {
             return kPlain + 0.0033 * metres * std::cos((azimuth - towardsFire) * kPi / 180.0);
         },
         true},
        {"a hill 800 m out",
         [&](double metres, double azimuth) {
             return std::fabs(metres - 800.0) < 60.0 && std::fabs(azimuth - towardsFire) < 5.0 ? 600.0 : kPlain;
         },
         false},
    };
    const std::string plane = mission("plane.json", missionText(R"("type": "fixedwing")"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::to_string(&c - cases);
        const std::string dem = raster(name + ".tif", [&](int column, int row) {
            double azimuth = 0.0;
            const double metres = metresBetween(kBaseLongitude, kBaseLatitude, column, row, &azimuth);
            return c.ground(metres, azimuth);
        });
        // The fire's stated 612 m stand 72 m above the plain here, on purpose.
        const Outcome outcome = run({plane, "--dem", dem, "--height-tolerance", "100", "-o", file(name + ".plan")});
        EXPECT_EQ(outcome.status, c.lands ? 0 : 1) << outcome.err;
        EXPECT_EQ(fs::exists(file(name + ".plan")), c.lands);
        EXPECT_EQ(contains(outcome.err, "landing approach leg approach point -> destination: the terrain rises"),
                  !c.lands)
            << outcome.err;
    }
}

// The fire stated at 612 m stands on a plateau at 1136 m: the loop would fly underground, and
// lifting it would leave the camera pointed at 612 m. The refusal names both heights and does not
// offer --raise-loop, which does not lift it either; within the tolerance nothing is said.
TEST_F(TerrainAsFlown, AStatedHeightOffTheTerrainIsNamedWithBoth) {
    const std::string plateau = raster("plateau.tif", [&](int c, int r) {
        return metresBetween(kFireLongitude, kFireLatitude, c, r) < 600.0 ? 1136.0 : kPlain;
    });
    const std::string example = mission("mission.json", missionText(""));
    for (const char* raise : {"", "--raise-loop"}) {
        SCOPED_TRACE(raise);
        std::vector<std::string> arguments = {example, "--dem", plateau, "-o", file("plateau.plan")};
        if (*raise != '\0') arguments.push_back(raise);
        const Outcome refused = run(arguments);
        EXPECT_EQ(refused.status, 1) << refused.err;
        EXPECT_TRUE(contains(refused.err,
                             "the fire's height 612.00 m is 524.00 m below the terrain under it "
                             "(1136.00 m), more than the tolerance of 50 m"))
            << refused.err;
        EXPECT_FALSE(contains(refused.err, "--raise-loop would")) << refused.err;
        EXPECT_FALSE(fs::exists(file("plateau.plan")));
    }

    // The base stated at 540 m on ground at 640 m is named, the route still planned over it.
    const std::string raisedBase = raster("base.tif", [&](int c, int r) {
        return metresBetween(kBaseLongitude, kBaseLatitude, c, r) < 300.0 ? 640.0 : 590.0;
    });
    const Outcome named = run({example, "--dem", raisedBase, "-o", file("base.plan")});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_TRUE(contains(named.err,
                         "warning: the origin's height 540.00 m is 100.00 m below the terrain under it "
                         "(640.00 m)"))
        << named.err;
    EXPECT_TRUE(contains(named.err, "warning: the destination's height 540.00 m is 100.00 m below")) << named.err;
    EXPECT_FALSE(contains(named.err, "the fire's height")) << named.err;
}

// A winged aircraft circles each point on its loiter radius: a 120 x 80 m loop on a quadplane's
// 60 m circles is named, and the table shows the 60 m flown; a 200 x 200 m loop and a multirotor's
// holds are not.
TEST_F(TerrainAsFlown, ALoopSmallerThanItsCirclesIsNamed) {
    struct Case {
        const char* what;
        std::string vehicle;
        std::string properties;
        bool named;
    };
    const Case cases[] = {
        {"quadplane, 120 x 80 m", R"("type": "quadplane")", R"("rectWidth": 120, "rectHeight": 80)", true},
        {"fixed-wing, 200 x 140 m", R"("type": "fixedwing")", R"("rectWidth": 200, "rectHeight": 140)", true},
        {"quadplane, 200 x 200 m", R"("type": "quadplane")", R"("rectWidth": 200, "rectHeight": 200)", false},
        {"multirotor, 120 x 80 m", "", R"("rectWidth": 120, "rectHeight": 80)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = mission(std::to_string(&c - cases) + ".json", missionText(c.vehicle, c.properties));
        const Outcome outcome = run({path});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(contains(outcome.err, "the loop is smaller than the circles the aircraft flies about its points"),
                  c.named)
            << outcome.err;
    }
    const Outcome quadplane = run({mission("q.json", missionText(R"("type": "quadplane")"))});
    EXPECT_TRUE(contains(quadplane.err, "a side's middle lies 40 m from the fire, inside the 60 m radius"))
        << quadplane.err;
    // topCor's row: its orbitRadius is the 60 m flown, not the planner's 30.
    const std::size_t top = quadplane.out.find("topCor ");
    ASSERT_NE(top, std::string::npos) << quadplane.out;
    const std::string row = quadplane.out.substr(top, quadplane.out.find('\n', top) - top);
    EXPECT_TRUE(contains(row, " 60 ")) << row;
    EXPECT_FALSE(contains(row, " 30 ")) << row;
}

// A destination at exactly 0, 0 is where ArduPilot takes "here" to be: the copter once landed at
// the fire's closing point, 635 m from it. No mission is written; 1e-7 degrees off, one is.
TEST_F(TerrainAsFlown, NoMissionItemAtZeroZero) {
    const auto text = [](const char* destination) {
        return std::string(R"({
  "fire": [0.004, 0.004, 10.0],
  "origin": [0.01, 0.0, 10.0],
  "destination": )") +
               destination + R"(,
  "relativeHeight": 60,
  "vehicle": { "minTurnAngle": 30 },
  "properties": { "rectWidth": 120, "rectHeight": 80 }
})";
    };
    for (const char* format : {"plan", "waypoints"}) {
        SCOPED_TRACE(format);
        const std::string output = file(std::string("zero.") + format);
        const Outcome refused = run({mission("zero.json", text("[0.0, 0.0, 10.0]")), "-o", output});
        EXPECT_EQ(refused.status, 1) << refused.err;
        EXPECT_TRUE(contains(refused.err,
                             "lies at exactly latitude 0, longitude 0, which autopilots read as the "
                             "vehicle's own position"))
            << refused.err;
        EXPECT_FALSE(fs::exists(output));
    }
    const Outcome written = run({mission("off.json", text("[0.0000001, 0.0, 10.0]")), "-o", file("off.plan")});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_TRUE(fs::exists(file("off.plan")));
}

}  // namespace
