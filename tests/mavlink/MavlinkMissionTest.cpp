// The mission files are read back here with readers written against the file formats alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <GeographicLib/Geodesic.hpp>

#include "flightpath/FlightPath.h"
#include "mavlink/MavlinkMission.h"
#include "vehicle/TakeoffAndLanding.h"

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
    request.relativeHeight = 150.0;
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

// ROI at the fire; take-off at the origin up to the route's height; the cruise speed as a ground
// speed, throttle unchanged; waypoint; loiter 3 s (the
// loop's radius: its own has none) + picture; loiter 10 s at radius 30 + picture; ROI none;
// over the destination at the route's height; landing at the destination.
const ExpectedItem kExpected[] = {
    {195, 0, 0, 0, true, 38.7241, -120.6532, 612.0},
    {22, 0, 0, 0, true, 38.6952, -120.7001, 762.0},
    {178, 2, 1, -1, false, 0, 0, 0},
    {16, 0, 0, 0, true, 38.7232893, -120.6532, 762.0},
    {19, 0, 3, 30, true, 38.7241, -120.6532, 762.0},
    {2000, 2, 0, 1, false, 0, 0, 0},
    {19, 0, 10, 30, true, 38.7244603, -120.6532, 762.0},
    {2000, 2, 0, 1, false, 0, 0, 0},
    {197, 2, 0, 0, false, 0, 0, 0},
    {16, 0, 0, 0, true, 38.6952, -120.7001, 762.0},
    {21, 0, 0, 0, true, 38.6952, -120.7001, 540.0},
};

// Ground stations turn a null into NaN, which autopilots refuse in most params.
void expectNoNullAndOnlyFiniteNumbers(const nlohmann::json& value, const std::string& where) {
    if (value.is_null()) {
        ADD_FAILURE() << "null at " << where;
    } else if (value.is_number_float()) {
        EXPECT_TRUE(std::isfinite(value.get<double>())) << where;
    } else if (value.is_object()) {
        for (const auto& [key, member] : value.items()) expectNoNullAndOnlyFiniteNumbers(member, where + "/" + key);
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            expectNoNullAndOnlyFiniteNumbers(value[i], where + "/" + std::to_string(i));
        }
    }
}

TEST(MavlinkMission, PlanFileHoldsTheItemsInFlightOrder) {
    const nlohmann::json plan = nlohmann::json::parse(formatPlanFile(threePointRequest(), PlanFileSettings{}));
    EXPECT_EQ(plan.at("fileType"), "Plan");
    EXPECT_EQ(plan.at("version"), 1);
    EXPECT_TRUE(plan.at("geoFence").at("polygons").empty());
    EXPECT_TRUE(plan.at("rallyPoints").at("points").empty());
    expectNoNullAndOnlyFiniteNumbers(plan, "");
    const auto& mission = plan.at("mission");
    EXPECT_EQ(mission.at("version"), 2);
    EXPECT_EQ(mission.at("plannedHomePosition"), nlohmann::json({38.6952, -120.7001, 540.0}));
    // Ground stations read the speeds as integers and refuse 15.0.
    EXPECT_TRUE(mission.at("cruiseSpeed").is_number_integer());
    EXPECT_TRUE(mission.at("hoverSpeed").is_number_integer());
    EXPECT_EQ(mission.at("cruiseSpeed"), 15);
    EXPECT_EQ(mission.at("hoverSpeed"), 5);
    // The speed the mission sets is the vehicle's own; the plan file's display value rounds it.
    MissionRequest slower = threePointRequest();
    slower.speeds.cruise = 12.4;
    const nlohmann::json slowerPlan = nlohmann::json::parse(formatPlanFile(slower, PlanFileSettings{}));
    EXPECT_EQ(slowerPlan.at("mission").at("cruiseSpeed"), 12);
    EXPECT_EQ(slowerPlan.at("mission").at("items").at(2).at("params").at(1).get<double>(), 12.4);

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
        EXPECT_EQ(params[2].get<double>(), expected.param3);
        if (expected.hasPlace) {
            EXPECT_NEAR(params[4].get<double>(), expected.latitude, 1e-9);
            EXPECT_NEAR(params[5].get<double>(), expected.longitude, 1e-9);
            EXPECT_EQ(params[6].get<double>(), expected.altitude);
            EXPECT_EQ(item.at("Altitude").get<double>(), expected.altitude);
            EXPECT_EQ(item.at("AltitudeMode"), 2);
        } else {
            EXPECT_EQ(params[4].get<double>(), 0.0);
            EXPECT_EQ(params[5].get<double>(), 0.0);
            EXPECT_EQ(params[6].get<double>(), 0.0);
            EXPECT_FALSE(item.contains("Altitude"));
        }
    }
}

std::vector<std::vector<std::string>> waypointRows(const std::string& list) {
    std::istringstream text(list);
    std::string line;
    std::getline(text, line);
    EXPECT_EQ(line, "QGC WPL 110");
    std::vector<std::vector<std::string>> rows;
    while (std::getline(text, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
        EXPECT_EQ(fields.size(), 12u) << line;
        rows.push_back(fields);
    }
    return rows;
}

TEST(MavlinkMission, WaypointListStartsAtHomeWithTwelveFieldsPerLine) {
    const auto rows = waypointRows(formatWaypointList(threePointRequest()));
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
        ASSERT_EQ(row.size(), 12u);
        const ExpectedItem& expected = kExpected[i];
        EXPECT_EQ(std::stoi(row[0]), static_cast<int>(i) + 1);
        EXPECT_EQ(row[1], "0");
        EXPECT_EQ(std::stoi(row[2]), expected.frame);
        EXPECT_EQ(std::stoi(row[3]), expected.command);
        EXPECT_EQ(std::stod(row[4]), expected.param1);
        EXPECT_EQ(std::stod(row[6]), expected.param3);
        for (std::size_t field = 4; field <= 10; ++field) {
            EXPECT_TRUE(std::isfinite(std::stod(row[field]))) << "field " << field << ": " << row[field];
        }
        // Seven decimals at least: a centimetre on the ground.
        const std::string latitude = row[8];
        EXPECT_GE(latitude.size() - latitude.find('.') - 1, 7u) << latitude;
        if (expected.hasPlace) {
            EXPECT_NEAR(std::stod(row[8]), expected.latitude, 1e-9);
            EXPECT_NEAR(std::stod(row[9]), expected.longitude, 1e-9);
            EXPECT_NEAR(std::stod(row[10]), expected.altitude, 1e-3);
        } else {
            EXPECT_EQ(std::stod(row[10]), 0.0);
        }
        EXPECT_EQ(row[11], "1");
    }
}

// Take-off and approach altitudes: the route's height, and never less than the relative height
// over the ground left or reached; the route's own points keep theirs.
TEST(MavlinkMission, TakeoffAndApproachKeepTheRelativeHeightOverTheirGround) {
    struct Case {
        const char* what;
        double homeAltitude;
        double destinationAltitude;
        double expectedTakeoff;
        double expectedApproach;
    };
    const Case cases[] = {
        {"origin and destination well below the route", 540.0, 540.0, 762.0, 762.0},
        {"origin on a ridge above the fire", 700.0, 540.0, 850.0, 762.0},
        {"destination on a ridge above the fire", 540.0, 800.0, 762.0, 950.0},
        {"both higher than the route", 900.0, 1000.0, 1050.0, 1150.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MissionRequest request = threePointRequest();
        request.home.altitude = c.homeAltitude;
        request.destination.altitude = c.destinationAltitude;
        const std::vector<MissionItem> items = buildMissionItems(request);
        ASSERT_EQ(items.size(), std::size(kExpected));
        EXPECT_EQ(items[1].command, mavlink::kNavTakeoff);
        EXPECT_EQ(items[1].params[6], c.expectedTakeoff);
        const MissionItem& approach = items[items.size() - 2];
        EXPECT_EQ(approach.command, mavlink::kNavWaypoint);
        EXPECT_EQ(approach.params[6], c.expectedApproach);
        const MissionItem& land = items.back();
        EXPECT_EQ(land.command, mavlink::kNavLand);
        EXPECT_EQ(land.params[4], request.destination.latitude);
        EXPECT_EQ(land.params[5], request.destination.longitude);
        EXPECT_EQ(land.params[6], c.destinationAltitude);
        for (const std::size_t routeItem : {3u, 4u, 6u}) EXPECT_EQ(items[routeItem].params[6], 762.0);
    }
}

// Terrain that a straight transit or arrival would come too close to: the vehicle climbs over
// the origin (or the last route point) first, flies level, and changes height only straight
// over the first route point (or the destination). The route's own items keep their heights.
TEST(MavlinkMission, LevelTransitAndArrivalClimbAndDescendOnlyOverTheirEnds) {
    struct Case {
        const char* what;
        std::optional<double> transit;
        std::optional<double> arrival;
        std::vector<int> commands;      // of the positioned items, in order
        std::vector<double> altitudes;  // of the same items
        double homeAltitude = 540.0;
    };
    const Case cases[] = {
        {"as the straight legs", {}, {}, {195, 22, 16, 19, 19, 16, 21}, {612, 762, 762, 762, 762, 762, 540}},
        {"transit over a ridge",
         900.0,
         {},
         {195, 22, 16, 16, 19, 19, 16, 21},
         {612, 900, 900, 762, 762, 762, 762, 540}},
        {"arrival over a ridge",
         {},
         950.0,
         {195, 22, 16, 19, 19, 16, 16, 21},
         {612, 762, 762, 762, 762, 950, 950, 540}},
        // Level at the take-off altitude over a high origin, which already clears the ridge: still
        // no slope down to preCor.
        {"transit below the take-off altitude",
         800.0,
         {},
         {195, 22, 16, 16, 19, 19, 16, 21},
         {612, 850, 850, 762, 762, 762, 762, 540},
         700.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MissionRequest request = threePointRequest();
        request.transitAltitude = c.transit;
        request.arrivalAltitude = c.arrival;
        request.home.altitude = c.homeAltitude;
        std::vector<int> commands;
        std::vector<double> altitudes;
        std::vector<int> routePoints;
        for (const MissionItem& item : buildMissionItems(request)) {
            if (item.routePoint >= 0) routePoints.push_back(item.routePoint);
            if (!item.hasPlace) continue;
            commands.push_back(item.command);
            altitudes.push_back(item.params[6]);
        }
        EXPECT_EQ(commands, c.commands);
        EXPECT_EQ(altitudes, c.altitudes);
        // Each route point is flown once, in order, whatever is added around the route.
        EXPECT_EQ(routePoints, (std::vector<int>{0, 1, 2}));

        // The flight path the items come from has legs of the kinds that were flown.
        const FlightPath path = flightPathOf(request);
        ASSERT_EQ(path.legs.size(), path.stops.size() - 1);
        EXPECT_EQ(path.legs.front().kind, FlightLegKind::TakeOff);
        EXPECT_EQ(path.legs.back().kind, FlightLegKind::Landing);
        const auto countOf = [&](FlightLegKind kind) {
            return std::count_if(path.legs.begin(), path.legs.end(),
                                 [&](const FlightLeg& l) { return l.kind == kind; });
        };
        EXPECT_EQ(countOf(FlightLegKind::Transit), 1);
        EXPECT_EQ(countOf(FlightLegKind::Arrival), 1);
        EXPECT_EQ(countOf(FlightLegKind::Descent), c.transit ? 1 : 0);
        EXPECT_EQ(countOf(FlightLegKind::Climb), c.arrival ? 1 : 0);
        EXPECT_EQ(countOf(FlightLegKind::Route), 2);
        for (const FlightLeg& leg : path.legs) {
            if (!isVertical(leg.kind)) continue;
            EXPECT_EQ(path.stops[leg.from].place.latitude, path.stops[leg.to].place.latitude);
            EXPECT_EQ(path.stops[leg.from].place.longitude, path.stops[leg.to].place.longitude);
        }
    }
}

// Autopilots keep only the sign of a loiter's param3: it must say the loop's turning sense on
// every loiter, the one without a radius of its own included.
TEST(MavlinkMission, LoitersTurnTheLoopsWay) {
    for (const bool counterClockwise : {false, true}) {
        SCOPED_TRACE(counterClockwise ? "counter-clockwise" : "clockwise");
        MissionRequest request = threePointRequest();
        request.counterClockwise = counterClockwise;
        int loiters = 0;
        for (const MissionItem& item : buildMissionItems(request)) {
            if (item.command != mavlink::kNavLoiterTime) continue;
            ++loiters;
            EXPECT_EQ(item.params[2], counterClockwise ? -30.0 : 30.0);
        }
        EXPECT_EQ(loiters, 2);
    }
}

TEST(MavlinkMission, RefusesMissionsThatCannotBeFlownAsWritten) {
    const std::vector<std::pair<const char*, std::function<void(MissionRequest&)>>> cases = {
        {"route point latitude NaN", [](MissionRequest& r) { r.route[1].place.latitude = std::nan(""); }},
        {"origin altitude infinite", [](MissionRequest& r) { r.home.altitude = INFINITY; }},
        {"orbit time NaN", [](MissionRequest& r) { r.route[2].orbitTime = std::nan(""); }},
        {"orbit radius infinite", [](MissionRequest& r) { r.route[2].orbitRadius = -INFINITY; }},
        {"relative height NaN", [](MissionRequest& r) { r.relativeHeight = std::nan(""); }},
        {"transit altitude infinite", [](MissionRequest& r) { r.transitAltitude = INFINITY; }},
        {"arrival altitude NaN", [](MissionRequest& r) { r.arrivalAltitude = std::nan(""); }},
        // A take-off that does not climb, an approach under the ground it lands on.
        {"take-off not above the origin",
         [](MissionRequest& r) {
             r.relativeHeight = 0.0;
             r.home.altitude = 762.0;
         }},
        {"approach below the destination",
         [](MissionRequest& r) {
             r.relativeHeight = -10.0;
             r.destination.altitude = 800.0;
         }},
    };
    for (const auto& [what, spoil] : cases) {
        SCOPED_TRACE(what);
        MissionRequest request = threePointRequest();
        spoil(request);
        EXPECT_THROW(formatPlanFile(request, PlanFileSettings{}), std::invalid_argument);
        EXPECT_THROW(formatWaypointList(request), std::invalid_argument);
    }
}

}  // namespace
}  // namespace firepoint::tools

namespace firepoint::tools {
namespace {

double groundMetres(double latitude1, double longitude1, double latitude2, double longitude2) {
    double metres = 0.0;
    GeographicLib::Geodesic::WGS84().Inverse(latitude1, longitude1, latitude2, longitude2, metres);
    return metres;
}

MissionRequest wingedRequest(VehicleType type) {
    MissionRequest request = threePointRequest();
    request.airframe = defaultAirframe(type);
    request.speeds = defaultSpeeds(type);
    return request;
}

std::vector<int> commandsOf(const std::vector<MissionItem>& items) {
    std::vector<int> commands;
    for (const MissionItem& item : items) commands.push_back(item.command);
    return commands;
}

// What ArduPlane flies and its pre-arm checks accept: a vertical take-off whose altitude is above
// the home position, or a runway take-off with a climb; the airspeed; the route circling at the
// loiter radius; a loiter down to the approach altitude at the approach point; the landing.
TEST(WingedMission, EachTypeTakesOffAndLandsItsOwnWay) {
    struct Case {
        VehicleType type;
        std::vector<int> commands;
        int takeoffFrame;
        double takeoffParam1;
        double takeoffAltitude;
    };
    const Case cases[] = {
        {VehicleType::Quadplane, {195, 84, 178, 16, 19, 2000, 19, 2000, 197, 31, 85}, 3, 0.0, 222.0},
        {VehicleType::FixedWing, {195, 22, 178, 16, 19, 2000, 19, 2000, 197, 31, 21}, 0, 15.0, 762.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(vehicleTypeName(c.type));
        const MissionRequest request = wingedRequest(c.type);
        const std::vector<MissionItem> items = buildMissionItems(request);
        ASSERT_EQ(commandsOf(items), c.commands);
        EXPECT_EQ(items[1].frame, c.takeoffFrame);
        EXPECT_EQ(items[1].params[0], c.takeoffParam1);
        EXPECT_DOUBLE_EQ(items[1].params[6], c.takeoffAltitude);
        EXPECT_EQ(items[2].params[0], 0.0) << "an airspeed";
        EXPECT_EQ(items[2].params[1], request.speeds.cruise);
        for (const MissionItem& item : items) {
            if (item.command == mavlink::kNavLoiterTime) {
                EXPECT_EQ(item.params[2], request.airframe.loiterRadius);
            }
        }

        // The approach point: 150 m above the destination, on the way from the closing point.
        const MissionItem& approach = items[items.size() - 2];
        const MissionItem& land = items.back();
        EXPECT_DOUBLE_EQ(approach.params[6], 690.0);
        EXPECT_EQ(approach.params[1], request.airframe.loiterRadius);
        EXPECT_EQ(land.frame, mavlink::kFrameGlobal);
        EXPECT_DOUBLE_EQ(land.params[6], 540.0);
        const double out = groundMetres(land.params[4], land.params[5], approach.params[4], approach.params[5]);
        const double expected =
            c.type == VehicleType::Quadplane ? 25.0 * 25.0 / 4.0 + kQuadplaneLoiterRadius : 150.0 / kLandingGlideSlope;
        EXPECT_NEAR(out, expected, 1e-6);
        const double viaApproach = out + groundMetres(approach.params[4], approach.params[5], 38.7244603, -120.6532);
        EXPECT_NEAR(viaApproach, groundMetres(38.6952, -120.7001, 38.7244603, -120.6532), 1e-3) << "on the way";
    }
}

TEST(WingedMission, ApproachAndGlideAreLegsOfTheFlight) {
    const FlightPath quadplane = flightPathOf(wingedRequest(VehicleType::Quadplane));
    const FlightPath plane = flightPathOf(wingedRequest(VehicleType::FixedWing));
    ASSERT_GE(quadplane.legs.size(), 3u);
    ASSERT_GE(plane.legs.size(), 2u);
    const auto kindFromEnd = [](const FlightPath& path, std::size_t back) {
        return path.legs[path.legs.size() - 1 - back].kind;
    };
    EXPECT_EQ(kindFromEnd(quadplane, 2), FlightLegKind::Arrival);
    EXPECT_EQ(kindFromEnd(quadplane, 1), FlightLegKind::LandingApproach);
    EXPECT_EQ(kindFromEnd(quadplane, 0), FlightLegKind::Landing);
    EXPECT_EQ(kindFromEnd(plane, 1), FlightLegKind::Arrival);
    EXPECT_EQ(kindFromEnd(plane, 0), FlightLegKind::LandingApproach);
    EXPECT_FALSE(isVertical(FlightLegKind::LandingApproach));
}

// A multirotor mission is what it always was; a winged one with a loiter radius of its own keeps
// it where the route asks for less.
TEST(WingedMission, LoitersCircleNoTighterThanTheAircraftCan) {
    MissionRequest request = wingedRequest(VehicleType::FixedWing);
    request.airframe.loiterRadius = 120.0;
    request.route[2].orbitRadius = 150.0;
    request.counterClockwise = true;
    std::vector<double> radii;
    for (const MissionItem& item : buildMissionItems(request)) {
        if (item.command == mavlink::kNavLoiterTime) radii.push_back(item.params[2]);
    }
    EXPECT_EQ(radii, (std::vector<double>{-150.0, -150.0}));
}

// A route without an orbit radius (a turn of 0) still says the loop's direction: -0 reads as
// clockwise everywhere.
TEST(WingedMission, ACounterClockwiseLoopIsNegativeEvenWithoutARadius) {
    for (const VehicleType type : {VehicleType::Multirotor, VehicleType::Quadplane, VehicleType::FixedWing}) {
        SCOPED_TRACE(vehicleTypeName(type));
        MissionRequest request = wingedRequest(type);
        request.route[2].orbitRadius = 0.0;
        request.counterClockwise = true;
        for (const MissionItem& item : buildMissionItems(request)) {
            if (item.command == mavlink::kNavLoiterTime) {
                EXPECT_LT(item.params[2], 0.0);
            }
        }
        const std::string list = formatWaypointList(request);
        EXPECT_EQ(list.find("\t-0\t"), std::string::npos) << list;
    }
}

TEST(WingedMission, AFixedWingLandingWithoutRoomForItsGlideIsRefusedWithBothLengths) {
    MissionRequest request = wingedRequest(VehicleType::FixedWing);
    // 1.7 km from the closing point: a glide from 150 m at 10 % needs 1500 m, from 200 m 2000 m.
    request.destination = {38.7244603 - 1700.0 / 111000.0, -120.6532, 540.0};
    request.relativeHeight = 200.0;
    try {
        buildMissionItems(request);
        ADD_FAILURE() << "no refusal";
    } catch (const std::invalid_argument& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("from " + request.route.back().name), std::string::npos) << message;
        EXPECT_NE(message.find("needs 2000 m"), std::string::npos) << message;
    }
    request.relativeHeight = 150.0;
    EXPECT_NO_THROW(buildMissionItems(request));
}

// In a wind the approach point lies downwind of the destination, whichever side the route ends
// on, so that the final leg is flown into the wind; a fixed-wing aircraft then needs no room for
// its glide between the closing point and the destination.
TEST(WingedMission, InAWindTheApproachIsFlownIntoIt) {
    struct Case {
        VehicleType type;
        double fromDegrees;
    };
    const Case cases[] = {{VehicleType::Quadplane, 270.0},
                          {VehicleType::Quadplane, 45.0},
                          {VehicleType::FixedWing, 270.0},
                          {VehicleType::FixedWing, 180.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(vehicleTypeName(c.type)) + " " + std::to_string(c.fromDegrees));
        MissionRequest request = wingedRequest(c.type);
        request.wind = Wind{12.0, c.fromDegrees};
        // Right beside the closing point: no room for a glide from there.
        request.destination = {38.7244603 - 300.0 / 111000.0, -120.6532, 540.0};
        const std::vector<MissionItem> items = buildMissionItems(request);
        const MissionItem& approach = items[items.size() - 2];
        const MissionItem& land = items.back();
        // The course on arriving over the destination.
        double metres = 0.0, ignored = 0.0, course = 0.0;
        GeographicLib::Geodesic::WGS84().Inverse(approach.params[4], approach.params[5], land.params[4], land.params[5],
                                                 metres, ignored, course);
        EXPECT_NEAR(std::remainder(course - c.fromDegrees, 360.0), 0.0, 1e-9) << "heading into the wind";
        const double expected = c.type == VehicleType::Quadplane
                                    ? quadplaneApproachMetres(request.speeds.cruise, request.airframe.loiterRadius)
                                    : 150.0 / kLandingGlideSlope;
        EXPECT_NEAR(metres, expected, 1e-6);
    }
}

// A ground station reads an item's altitude against the datum its "AltitudeMode" names (1 above
// home, 2 above mean sea level) and shows "AMSLAltAboveTerrain" as the height above the sea; both
// must agree with the frame the autopilot is sent, for every type's take-off, route and landing.
TEST(WingedMission, EveryPlanItemsAltitudeModeIsItsFrames) {
    const std::map<int, int> modeOfFrame = {{0, 2}, {3, 1}};
    for (const VehicleType type : {VehicleType::Multirotor, VehicleType::Quadplane, VehicleType::FixedWing}) {
        SCOPED_TRACE(vehicleTypeName(type));
        const MissionRequest request = wingedRequest(type);
        const nlohmann::json plan = nlohmann::json::parse(formatPlanFile(request, PlanFileSettings{}));
        std::set<int> framesSeen;
        for (const auto& item : plan.at("mission").at("items")) {
            SCOPED_TRACE("command " + item.at("command").dump());
            if (!item.contains("Altitude")) continue;
            const int frame = item.at("frame");
            framesSeen.insert(frame);
            ASSERT_EQ(modeOfFrame.count(frame), 1u);
            EXPECT_EQ(item.at("AltitudeMode"), modeOfFrame.at(frame));
            const double altitude = item.at("params").at(6);
            EXPECT_EQ(item.at("Altitude").get<double>(), altitude);
            const double aboveSea = frame == 3 ? request.home.altitude + altitude : altitude;
            EXPECT_DOUBLE_EQ(item.at("AMSLAltAboveTerrain").get<double>(), aboveSea);
        }
        // The quadplane's vertical take-off is the item measured from home; it must be seen.
        EXPECT_EQ(framesSeen.count(3), type == VehicleType::Quadplane ? 1u : 0u);
    }
}

TEST(WingedMission, TypesAreNamedAsMissionFilesSpellThem) {
    for (const VehicleType type : {VehicleType::Multirotor, VehicleType::Quadplane, VehicleType::FixedWing}) {
        EXPECT_EQ(vehicleTypeNamed(vehicleTypeName(type)), type);
    }
    EXPECT_EQ(vehicleTypeNamed("FixedWing"), std::nullopt);
    EXPECT_EQ(nlohmann::json::parse(formatPlanFile(wingedRequest(VehicleType::Quadplane), PlanFileSettings{}))
                  .at("mission")
                  .at("vehicleType"),
              20);
}

}  // namespace
}  // namespace firepoint::tools
