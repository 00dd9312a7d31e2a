// The MAVLink missions firepoint-plan writes, read back against the file formats alone and
// compared with the route's GeoJSON export.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ProgramRunner.h"
#include "VectorFileReader.h"

namespace {

namespace fs = std::filesystem;
using firepoint::testing::Outcome;
using firepoint::testing::readFile;
using firepoint::testing::runProgram;

// Exports each example mission as GeoJSON, as a plan file and as a waypoint list, and checks that
// both MAVLink forms fly the route of the GeoJSON. SetUp() makes the three runs, reads the points
// with readGeoJsonPoints() and has expectedItems() turn them, together with the mission file, into
// one list of items. Both tests walk that list by position, so a missing, additional or misplaced
// item shows up. The expected values come from the route and the mission, not from the MAVLink
// files under test.
struct RoutePointSeen {
    std::string name;
    double longitude;
    double latitude;
    double height;
    bool hasOrbitTime;
    long long orbitTime;
    bool hasOrbitRadius;
    double orbitRadius;
    bool hasPhotoType;
};

// The eleven points of the GeoJSON export, in order.
std::vector<RoutePointSeen> readGeoJsonPoints(const fs::path& path) {
    std::vector<RoutePointSeen> points;
    const firepoint::testing::VectorFileRead file = firepoint::testing::readVectorFile(path);
    // Not fatal, since the function returns a value. A file that cannot be opened should give no
    // points, and the count check in SetUp() then stops the test.
    EXPECT_TRUE(file.opened) << path;
    for (const firepoint::testing::FeatureRead* feature : file.ofType(wkbPoint)) {
        RoutePointSeen point{};
        point.name = feature->field("name");
        point.longitude = feature->vertices.front()[0];
        point.latitude = feature->vertices.front()[1];
        point.height = feature->vertices.front()[2];
        // Presence is kept apart from the value, because an unset field and a real 0 would
        // otherwise look alike.
        point.hasOrbitTime = feature->has("orbitTime");
        point.orbitTime = point.hasOrbitTime ? std::stoll(feature->field("orbitTime")) : 0;
        point.hasOrbitRadius = feature->has("orbitRadius");
        point.orbitRadius = point.hasOrbitRadius ? std::stod(feature->field("orbitRadius")) : 0.0;
        point.hasPhotoType = feature->has("photoType");
        points.push_back(point);
    }
    return points;
}

// What a mission item must be, derived from the route and the mission file alone.
struct ItemExpected {
    int command;
    // When false, the three place values are mere fillers and are not compared.
    bool hasPlace;
    double latitude;
    double longitude;
    double altitude;
    // Only parameters 1 and 3 are held: for a hold they are the time and the signed radius. The
    // others are not compared.
    double param1;
    double param3;
};

// Builds the items in flight order: preparation and take-off, the route with its pictures, then
// the way to the destination and the landing.
std::vector<ItemExpected> expectedItems(const std::vector<RoutePointSeen>& points, const nlohmann::json& mission,
                                        bool counterClockwise) {
    // The fire is either a bare position or an object with coordinates. Positions in the mission
    // put longitude first, hence the swapped indices below.
    const auto& fire = mission.at("fire").is_array() ? mission.at("fire") : mission.at("fire").at("coordinates");
    const auto& origin = mission.at("origin");
    const auto& destination = mission.at("destination");
    const double relativeHeight = mission.at("relativeHeight");
    // MAVLink gives the direction of a circle by the sign of its radius; negative is
    // counter-clockwise.
    const double sense = counterClockwise ? -1.0 : 1.0;
    // The first radius on the route serves the points that hold but have no radius of their own.
    double loopRadius = 0.0;
    for (const RoutePointSeen& point : points) {
        if (point.hasOrbitRadius) {
            loopRadius = point.orbitRadius;
            break;
        }
    }
    std::vector<ItemExpected> items;
    items.push_back({195, true, fire[1], fire[0], fire[2], 0, 0});
    // The climb goes to the higher of the route's start and the relative height above the origin.
    // For the Sierra example that is max(762, 540 + 150) = 762.
    items.push_back({22, true, origin[1], origin[0],
                     std::max(points.front().height, origin[2].get<double>() + relativeHeight), 0, 0});
    items.push_back({178, false, 0, 0, 0, 1, -1});
    for (const RoutePointSeen& point : points) {
        // A point with an orbit time becomes a timed circle, any other a plain waypoint.
        if (point.hasOrbitTime) {
            items.push_back({19, true, point.latitude, point.longitude, point.height,
                             static_cast<double>(point.orbitTime),
                             sense * (point.hasOrbitRadius ? point.orbitRadius : loopRadius)});
        } else {
            items.push_back({16, true, point.latitude, point.longitude, point.height, 0, 0});
        }
        // The picture item follows its point, so it is reached only after the point and its hold.
        if (point.hasPhotoType) items.push_back({2000, false, 0, 0, 0, 0, 1});
    }
    // With this item and the two below, the count is 3 before the route, 11 points, 5 pictures and
    // 3 after it: 22.
    items.push_back({197, false, 0, 0, 0, 0, 0});
    items.push_back({16, true, destination[1], destination[0],
                     std::max(points.back().height, destination[2].get<double>() + relativeHeight), 0, 0});
    items.push_back({21, true, destination[1], destination[0], destination[2], 0, 0});
    return items;
}

struct ExampleCase {
    const char* file;
    // Has to agree with the direction in the mission file, since it sets the sign of the expected
    // radii.
    bool counterClockwise;
};

// A clockwise loop and a counter-clockwise one turned 30 degrees.
const ExampleCase kExamples[] = {{"sierra-foothills.json", false}, {"alpine-ridge-ccw.json", true}};

class MavlinkExport : public ::testing::TestWithParam<ExampleCase> {
protected:
    // Runs anew for each test and example. A fatal failure here keeps the test body from running,
    // so the tests can rely on eleven points and a filled list.
    void SetUp() override {
        scratch_ = firepoint::testing::makeScratchDirectory("mavlink");
        ASSERT_FALSE(scratch_.empty());
        const std::string example = std::string(FIREPOINT_EXAMPLES_DIR) + "/" + GetParam().file;
        mission_ = nlohmann::json::parse(readFile(example));
        // The suffix of the output name selects the format.
        for (const char* name : {"route.geojson", "route.plan", "route.waypoints"}) {
            const Outcome run =
                runProgram(FIREPOINT_PLAN_PROGRAM, {example, "-o", (scratch_ / name).string()}, {}, scratch_);
            ASSERT_EQ(run.status, 0) << name << ": " << run.err;
        }
        points_ = readGeoJsonPoints(scratch_ / "route.geojson");
        ASSERT_EQ(points_.size(), 11u);
        expected_ = expectedItems(points_, mission_, GetParam().counterClockwise);
    }
    void TearDown() override { fs::remove_all(scratch_); }

    fs::path scratch_;
    nlohmann::json mission_;
    std::vector<RoutePointSeen> points_;
    std::vector<ItemExpected> expected_;
};

TEST_P(MavlinkExport, PlanFileFliesTheExportedRoute) {
    const nlohmann::json plan = nlohmann::json::parse(readFile(scratch_ / "route.plan"));
    ASSERT_EQ(plan.at("fileType"), "Plan");
    const auto& mission = plan.at("mission");
    const auto& origin = mission_.at("origin");
    // The home position has latitude first, the mission's origin longitude first.
    EXPECT_NEAR(mission.at("plannedHomePosition")[0].get<double>(), origin[1].get<double>(), 1e-7);
    EXPECT_NEAR(mission.at("plannedHomePosition")[1].get<double>(), origin[0].get<double>(), 1e-7);

    // The number has to be written as an integer: the parser would not count 12.0 as one.
    EXPECT_TRUE(mission.at("cruiseSpeed").is_number_integer());
    EXPECT_TRUE(mission.at("hoverSpeed").is_number_integer());

    const auto& items = mission.at("items");
    // Camera on the fire, take-off, cruise speed, eleven points, five pictures, camera released,
    // over the destination, landing.
    ASSERT_EQ(items.size(), 22u);
    // Guards the access to expected_[i] in the loop.
    ASSERT_EQ(items.size(), expected_.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        const auto& item = items[i];
        const ItemExpected& expected = expected_[i];
        // Fatal, because the parameters of a different command would have other meanings.
        ASSERT_EQ(item.at("command"), expected.command);
        const auto& params = item.at("params");
        ASSERT_EQ(params.size(), 7u);
        // A ground station sends a null as NaN, which the autopilot refuses.
        for (const auto& param : params) EXPECT_TRUE(param.is_number()) << param;
        // MAVLink counts parameters from 1 and the array from 0, so index 0 is parameter 1 and
        // index 2 is parameter 3. Indices 4 to 6 hold latitude, longitude and altitude.
        EXPECT_EQ(params[0].get<double>(), expected.param1);
        EXPECT_NEAR(params[2].get<double>(), expected.param3, 1e-9);
        if (expected.hasPlace) {
            // Frame 0 is MAVLink's global frame, in which altitudes are absolute and not relative
            // to home.
            EXPECT_EQ(item.at("frame"), 0);
            EXPECT_NEAR(params[4].get<double>(), expected.latitude, 1e-7);
            EXPECT_NEAR(params[5].get<double>(), expected.longitude, 1e-7);
            EXPECT_NEAR(params[6].get<double>(), expected.altitude, 1e-6);
            EXPECT_NEAR(item.at("Altitude").get<double>(), expected.altitude, 1e-6);
        }
    }
}

TEST_P(MavlinkExport, WaypointListFliesTheExportedRoute) {
    std::istringstream text(readFile(scratch_ / "route.waypoints"));
    std::string line;
    ASSERT_TRUE(std::getline(text, line));
    ASSERT_EQ(line, "QGC WPL 110");
    std::vector<std::vector<std::string>> rows;
    while (std::getline(text, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
        // A row has twelve tab-separated cells. Cell 2 is the frame, 3 the command, 4 to 7 the
        // parameters and 8 to 10 the place.
        ASSERT_EQ(fields.size(), 12u) << line;
        rows.push_back(fields);
    }
    // The list starts with a row for the home position, so item i stands in row i + 1, and 22
    // items make 23 rows.
    ASSERT_EQ(rows.size(), expected_.size() + 1);
    const auto& origin = mission_.at("origin");
    EXPECT_NEAR(std::stod(rows[0][8]), origin[1].get<double>(), 1e-7);
    EXPECT_NEAR(std::stod(rows[0][9]), origin[0].get<double>(), 1e-7);
    // Home is on the origin's ground, not at flight height.
    EXPECT_NEAR(std::stod(rows[0][10]), origin[2].get<double>(), 1e-3);

    for (std::size_t i = 0; i < expected_.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i + 1));
        const auto& row = rows[i + 1];
        const ItemExpected& expected = expected_[i];
        ASSERT_EQ(std::stoi(row[3]), expected.command);
        EXPECT_EQ(std::stod(row[4]), expected.param1);
        // Eight significant digits: the route's radii are whole metres.
        EXPECT_NEAR(std::stod(row[6]), expected.param3, 1e-6);
        if (expected.hasPlace) {
            EXPECT_EQ(std::stoi(row[2]), 0);
            EXPECT_NEAR(std::stod(row[8]), expected.latitude, 1e-7);
            EXPECT_NEAR(std::stod(row[9]), expected.longitude, 1e-7);
            // Looser than the 1e-6 used for the plan file.
            EXPECT_NEAR(std::stod(row[10]), expected.altitude, 1e-3);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, MavlinkExport, ::testing::ValuesIn(kExamples),
                         [](const ::testing::TestParamInfo<ExampleCase>& example) {
                             // Test names must be unique within the suite, so a further example
                             // with the same direction would need a different naming rule.
                             return example.param.counterClockwise ? std::string("CounterClockwise")
                                                                   : std::string("Clockwise");
                         });

}  // namespace
