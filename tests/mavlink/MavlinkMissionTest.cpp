// The mission files are read back here with readers written against the file formats alone.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "MavlinkMission.h"

namespace firepoint::tools {
namespace {

MissionRequest threePointRequest() {
    MissionRequest request;
    request.home = {38.6952, -120.7001, 540.0};
    request.fire = {38.7241, -120.6532, 612.0};
    MissionPoint plain;
    plain.place = {38.7232893, -120.6532, 762.0};
    MissionPoint overFire;
    overFire.place = {38.7241, -120.6532, 762.0};
    overFire.orbitTime = 3.0;
    overFire.photoType = "VL";
    MissionPoint side;
    side.place = {38.7244603, -120.6532, 762.0};
    side.orbitTime = 10.0;
    side.orbitRadius = 30.0;
    side.photoType = "VL;IR";
    request.route = {plain, overFire, side};
    request.destination = {38.6952, -120.7001, 540.0};
    return request;
}

struct ExpectedItem {
    int command;
    int frame;
    double param1;
    double param3;
    bool hasPlace;
    double latitude;
    double longitude;
    double altitude;
};

// ROI at the fire; waypoint; loiter 3 s + picture; loiter 10 s at radius 30 + picture; ROI none;
// waypoint at the destination.
const ExpectedItem kExpected[] = {
    {195, 0, 0, 0, true, 38.7241, -120.6532, 612.0},
    {16, 0, 0, 0, true, 38.7232893, -120.6532, 762.0},
    {19, 0, 3, 0, true, 38.7241, -120.6532, 762.0},
    {2000, 2, 0, 1, false, 0, 0, 0},
    {19, 0, 10, 30, true, 38.7244603, -120.6532, 762.0},
    {2000, 2, 0, 1, false, 0, 0, 0},
    {197, 2, 0, 0, false, 0, 0, 0},
    {16, 0, 0, 0, true, 38.6952, -120.7001, 540.0},
};

TEST(MavlinkMission, PlanFileHoldsTheItemsInFlightOrder) {
    const nlohmann::json plan = nlohmann::json::parse(
        formatPlanFile(threePointRequest(), PlanFileSettings{}));
    EXPECT_EQ(plan.at("fileType"), "Plan");
    EXPECT_EQ(plan.at("version"), 1);
    EXPECT_TRUE(plan.at("geoFence").at("polygons").empty());
    EXPECT_TRUE(plan.at("rallyPoints").at("points").empty());
    const auto& mission = plan.at("mission");
    EXPECT_EQ(mission.at("version"), 2);
    EXPECT_EQ(mission.at("plannedHomePosition"), nlohmann::json({38.6952, -120.7001, 540.0}));

    const auto& items = mission.at("items");
    ASSERT_EQ(items.size(), std::size(kExpected));
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        const auto& item = items[i];
        const ExpectedItem& expected = kExpected[i];
        EXPECT_EQ(item.at("type"), "SimpleItem");
        EXPECT_EQ(item.at("doJumpId"), static_cast<int>(i) + 1);
        EXPECT_EQ(item.at("command"), expected.command);
        EXPECT_EQ(item.at("frame"), expected.frame);
        EXPECT_EQ(item.at("autoContinue"), true);
        const auto& params = item.at("params");
        ASSERT_EQ(params.size(), 7u);
        EXPECT_EQ(params[0].get<double>(), expected.param1);
        if (expected.command == 2000 || expected.command == 19) {
            EXPECT_EQ(params[2].get<double>(), expected.param3);
        }
        if (expected.hasPlace) {
            EXPECT_NEAR(params[4].get<double>(), expected.latitude, 1e-9);
            EXPECT_NEAR(params[5].get<double>(), expected.longitude, 1e-9);
            EXPECT_EQ(params[6].get<double>(), expected.altitude);
            EXPECT_EQ(item.at("Altitude").get<double>(), expected.altitude);
            EXPECT_EQ(item.at("AltitudeMode"), 2);
        } else {
            EXPECT_TRUE(params[4].is_null() && params[5].is_null() && params[6].is_null());
        }
    }
}

TEST(MavlinkMission, WaypointListStartsAtHomeWithTwelveFieldsPerLine) {
    std::istringstream text(formatWaypointList(threePointRequest()));
    std::string line;
    ASSERT_TRUE(std::getline(text, line));
    EXPECT_EQ(line, "QGC WPL 110");

    std::vector<std::vector<std::string>> rows;
    while (std::getline(text, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t')) fields.push_back(cell);
        ASSERT_EQ(fields.size(), 12u) << line;
        rows.push_back(fields);
    }
    ASSERT_EQ(rows.size(), std::size(kExpected) + 1);
    // Home: the origin, current, a plain waypoint.
    EXPECT_EQ(rows[0][0], "0");
    EXPECT_EQ(rows[0][1], "1");
    EXPECT_EQ(rows[0][3], "16");
    EXPECT_NEAR(std::stod(rows[0][8]), 38.6952, 1e-9);
    EXPECT_NEAR(std::stod(rows[0][9]), -120.7001, 1e-9);

    for (std::size_t i = 0; i < std::size(kExpected); ++i) {
        SCOPED_TRACE("item " + std::to_string(i + 1));
        const auto& row = rows[i + 1];
        const ExpectedItem& expected = kExpected[i];
        EXPECT_EQ(std::stoi(row[0]), static_cast<int>(i) + 1);
        EXPECT_EQ(row[1], "0");
        EXPECT_EQ(std::stoi(row[2]), expected.frame);
        EXPECT_EQ(std::stoi(row[3]), expected.command);
        EXPECT_EQ(std::stod(row[4]), expected.param1);
        // Seven decimals at least: a centimetre on the ground.
        const std::string latitude = row[8];
        EXPECT_GE(latitude.size() - latitude.find('.') - 1, 7u) << latitude;
        if (expected.hasPlace) {
            EXPECT_NEAR(std::stod(row[8]), expected.latitude, 1e-9);
            EXPECT_NEAR(std::stod(row[9]), expected.longitude, 1e-9);
            EXPECT_NEAR(std::stod(row[10]), expected.altitude, 1e-3);
        }
        EXPECT_EQ(row[11], "1");
    }
}

TEST(MavlinkMission, RefusesPositionsThatAreNotNumbers) {
    MissionRequest request = threePointRequest();
    request.route[1].place.latitude = std::nan("");
    EXPECT_THROW(formatPlanFile(request, PlanFileSettings{}), std::invalid_argument);
    EXPECT_THROW(formatWaypointList(request), std::invalid_argument);
}

}  // namespace
}  // namespace firepoint::tools
