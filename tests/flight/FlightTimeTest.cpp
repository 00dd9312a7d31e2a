// Flight times of missions, against hand computations on geodesic lengths from PROJ's geod.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <GeographicLib/Geodesic.hpp>

#include "flight/FlightTime.h"
#include "mavlink/MavlinkMission.h"
#include "vehicle/AutopilotMotion.h"
#include "vehicle/TakeoffAndLanding.h"

namespace firepoint::tools {
namespace {

// Leg lengths (metres) of the mission below, from
//   echo "lat1 lon1 lat2 lon2" | geod -I +ellps=WGS84 -f "%.9f" -F "%.6f"
constexpr double kHomeToFirst = 5134.612136;         // 38.6952 -120.7001 -> 38.7232893 -120.6532
constexpr double kFirstToSecond = 89.995981;         // -> 38.7241 -120.6532
constexpr double kSecondToThird = 39.996984;         // -> 38.7244603 -120.6532
constexpr double kThirdToDestination = 5214.552170;  // -> 38.6952 -120.7001

// Home and destination 540 m above the sea, the route at 762 m: a pre-point, the point over the
// fire held 3 s, a side middle held 10 s.
MissionRequest request() {
    MissionRequest mission;
    mission.home = {38.6952, -120.7001, 540.0};
    mission.fire = {38.7241, -120.6532, 612.0};
    MissionPoint first;
    first.place = {38.7232893, -120.6532, 762.0};
    MissionPoint second;
    second.place = {38.7241, -120.6532, 762.0};
    second.orbitTime = 3.0;
    MissionPoint third;
    third.place = {38.7244603, -120.6532, 762.0};
    third.orbitTime = 10.0;
    third.orbitRadius = 30.0;
    mission.route = {first, second, third};
    mission.destination = {38.6952, -120.7001, 540.0};
    mission.relativeHeight = 150.0;
    return mission;
}

// Seconds a multirotor takes over `metres` from a stop to a stop at most at `speed`, on
// ArduCopter's S-curve: v/a + a/j to reach v (2.5 m/s², 1 m/s³), half of it more than cruising;
// a leg too short for the speed peaks where accelerating and stopping meet.
double stopToStop(double metres, double speed) {
    const double a = kMultirotorAcceleration;
    const double j = kMultirotorJerk;
    // Below a²/j the acceleration never reaches its limit: a pure jerk up and down.
    const double speedUp = speed <= a * a / j ? 2.0 * std::sqrt(speed / j) : speed / a + a / j;
    if (speed * speedUp <= metres) return metres / speed + speedUp;
    // metres = v (v / a + a / j) at the peak v (above a²/j for the lengths here).
    const double peak = (-a * a / j + std::sqrt(a * a * a * a / (j * j) + 4.0 * a * metres)) / 2.0;
    return 2.0 * (peak / a + a / j);
}

FlightConditions multirotor(const FlightSpeeds& speeds, const Wind& wind = Wind{}) {
    return FlightConditions{VehicleType::Multirotor, speeds, wind};
}

// A multirotor stops at every hold and before its landing, here at every point: from the top of
// its climb to the pre-point, on to the point over the fire, then to the side middle, and home.
TEST(FlightTime, AMultirotorAcceleratesAndStopsBetweenItsHoldsAtTheSpeedItCanFly) {
    struct Case {
        const char* what;
        FlightSpeeds speeds;
        double destinationAltitude;
        double relativeHeight;
        double heldCruise;
    };
    const Case cases[] = {
        {"the defaults: a cruise of 15 m/s flown at the 10 it can", FlightSpeeds{}, 540.0, 150.0, 10.0},
        {"a slow cruise, a fast climb", FlightSpeeds{6.5, 5.0, 1.0, 10.0}, 540.0, 150.0, 6.5},
        {"a faster vehicle", FlightSpeeds{12.0, 3.0, 2.0, 14.0}, 800.0, 150.0, 12.0},
        {"a landing shorter than its slow last metres", FlightSpeeds{}, 757.0, 8.0, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MissionRequest mission = request();
        mission.speeds = c.speeds;
        mission.destination.altitude = c.destinationAltitude;
        mission.relativeHeight = c.relativeHeight;
        const FlightTime time =
            estimateFlightTime(buildMissionItems(mission), mission.home, multirotor(c.speeds), mission.route.size());

        const double v = c.heldCruise;
        const double approachAltitude = std::max(762.0, c.destinationAltitude + c.relativeHeight);
        const double climb = (762.0 - 540.0) / c.speeds.climb + kMultirotorTakeoffSeconds;
        // The course turns by 52 degrees at the pre-point, a waypoint: the vehicle stops there too.
        const double arrivals[] = {
            climb + stopToStop(kHomeToFirst, v), climb + stopToStop(kHomeToFirst, v) + stopToStop(kFirstToSecond, v),
            climb + stopToStop(kHomeToFirst, v) + stopToStop(kFirstToSecond, v) + 3.0 + stopToStop(kSecondToThird, v)};
        const double toDestination =
            std::max(stopToStop(kThirdToDestination, v), (approachAltitude - 762.0) / c.speeds.climb);
        const double drop = approachAltitude - c.destinationAltitude;
        const double slow = std::min(drop, kMultirotorLandSlowMetres);
        const double landing =
            (drop - slow) / c.speeds.descent + slow / kMultirotorLandSlowSpeed + kMultirotorLandedSeconds;
        const double total = arrivals[2] + 10.0 + toDestination + landing;

        ASSERT_EQ(time.arrivalSeconds.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(time.arrivalSeconds[i], arrivals[i], 1e-3) << i;
        EXPECT_NEAR(time.totalSeconds, total, 1e-3);
        EXPECT_EQ(time.holdSeconds, 13.0);
    }
}

// A transit and an arrival flown level above the terrain: the take-off climbs on to the transit's
// altitude, the vehicle comes straight down over the pre-point at the descent rate, and climbs
// straight up over the closing point at the climb rate before the arrival.
TEST(FlightTime, ALevelTransitAndArrivalGoUpAtTheClimbRateAndDownAtTheDescentRate) {
    MissionRequest mission = request();
    mission.speeds = FlightSpeeds{10.0, 2.0, 0.5, 10.0};
    mission.transitAltitude = 900.0;
    mission.arrivalAltitude = 950.0;
    const FlightTime time =
        estimateFlightTime(buildMissionItems(mission), mission.home, multirotor(mission.speeds), mission.route.size());

    const double takeoff = (900.0 - 540.0) / 2.0 + kMultirotorTakeoffSeconds;
    const double downOverThePrePoint = (900.0 - 762.0) / 0.5;
    const double first = takeoff + stopToStop(kHomeToFirst, 10.0) + downOverThePrePoint;
    const double third = first + stopToStop(kFirstToSecond, 10.0) + 3.0 + stopToStop(kSecondToThird, 10.0);
    const double upOverTheClosingPoint = (950.0 - 762.0) / 2.0;
    const double landing = (950.0 - 540.0 - 10.0) / 0.5 + 10.0 / 0.5 + kMultirotorLandedSeconds;
    ASSERT_EQ(time.arrivalSeconds.size(), 3u);
    EXPECT_NEAR(time.arrivalSeconds[0], first, 1e-3);
    EXPECT_NEAR(time.arrivalSeconds[2], third, 1e-3);
    EXPECT_NEAR(time.totalSeconds,
                third + 10.0 + upOverTheClosingPoint + stopToStop(kThirdToDestination, 10.0) + landing, 1e-3);
}

MissionItem itemAt(int command, int frame, double latitude, double longitude, double altitude) {
    MissionItem item;
    item.command = command;
    item.frame = frame;
    item.hasPlace = true;
    item.params[4] = latitude;
    item.params[5] = longitude;
    item.params[6] = altitude;
    return item;
}

// A winged mission laid out by hand: 2000 m north at 200 m above the home, back down to an
// approach point 500 m north of the home at 150 m, a landing at the home. Each type flies its
// take-off, its legs and its landing its own way.
TEST(FlightTime, EachTypeTakesOffFliesAndLandsAtItsOwnRates) {
    const MissionPlace home{38.6952, -120.7001, 540.0};
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    double farLatitude = 0.0, farLongitude = 0.0, nearLatitude = 0.0, nearLongitude = 0.0;
    wgs84.Direct(home.latitude, home.longitude, 0.0, 2000.0, farLatitude, farLongitude);
    wgs84.Direct(home.latitude, home.longitude, 0.0, 500.0, nearLatitude, nearLongitude);
    struct Case {
        VehicleType type;
        MissionItem takeoff;
        int landing;
        double landingSeconds;  // from the approach point on the ground
    };
    const FlightSpeeds speeds{20.0, 2.0, 1.0, 30.0};
    const Case cases[] = {
        // Slowing down from 20 m/s at 2 m/s² takes 5 s more than cruising; 144 m at 1 m/s, 6 m at 0.5.
        {VehicleType::Quadplane,
         itemAt(mavlink::kNavVtolTakeoff, mavlink::kFrameGlobalRelativeAltitude, home.latitude, home.longitude, 200.0),
         mavlink::kNavVtolLand, 500.0 / 20.0 + 5.0 + 144.0 + 12.0 + kQuadplaneLandedSeconds},
        // The glide: 150 m down over 500 m, which this aircraft's sink of 1 m/s makes longer than
        // the 25 s at its cruise speed; then the roll-out and the disarm delay.
        {VehicleType::FixedWing,
         itemAt(mavlink::kNavTakeoff, mavlink::kFrameGlobal, home.latitude, home.longitude, 740.0), mavlink::kNavLand,
         150.0 / 1.0 + kFixedWingLandedSeconds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(vehicleTypeName(c.type));
        const std::vector<MissionItem> items = {
            c.takeoff,
            itemAt(mavlink::kNavWaypoint, mavlink::kFrameGlobal, farLatitude, farLongitude, 740.0),
            itemAt(mavlink::kNavLoiterToAlt, mavlink::kFrameGlobal, nearLatitude, nearLongitude, 690.0),
            itemAt(c.landing, mavlink::kFrameGlobal, home.latitude, home.longitude, 540.0),
        };
        const FlightTime time = estimateFlightTime(items, home, FlightConditions{c.type, speeds, Wind{}}, 0);
        // Up 200 m at the climb rate, not to 200 m above the sea; 2000 m out, 1500 m back at the
        // cruise speed, the 50 m down on the way no slower at the sink rate on the wings.
        const double takeoff = c.type == VehicleType::Quadplane ? kQuadplaneTakeoffSeconds : 0.0;
        const double legs = 200.0 / speeds.climb + takeoff + 2000.0 / speeds.cruise + 1500.0 / speeds.cruise;
        EXPECT_NEAR(time.totalSeconds, legs + c.landingSeconds, 1e-6);
    }
}

// A leg that keeps its latitude or its longitude is still a leg; only one that changes neither,
// over one place, is flown at the vertical rates alone (a fixed-wing aircraft's, which flies its
// legs at the cruise with no stops to time).
TEST(FlightTime, OnlyALegOverOnePlaceHasNoLength) {
    const MissionPlace home{38.6952, -120.7001, 540.0};
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    const FlightSpeeds speeds{10.0, 2.0, 1.0, 30.0};
    struct Case {
        const char* what;
        double latitude;
        double longitude;
    };
    const Case cases[] = {
        {"along the parallel", home.latitude, home.longitude + 0.01},
        {"along the meridian", home.latitude + 0.01, home.longitude},
        {"over the home", home.latitude, home.longitude},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<MissionItem> items = {
            itemAt(mavlink::kNavTakeoff, mavlink::kFrameGlobal, home.latitude, home.longitude, 560.0),
            itemAt(mavlink::kNavWaypoint, mavlink::kFrameGlobal, c.latitude, c.longitude, 560.0),
        };
        double length = 0.0;
        wgs84.Inverse(home.latitude, home.longitude, c.latitude, c.longitude, length);
        const FlightTime time =
            estimateFlightTime(items, home, FlightConditions{VehicleType::FixedWing, speeds, Wind{}}, 0);
        EXPECT_DOUBLE_EQ(time.totalSeconds, 20.0 / speeds.climb + length / speeds.cruise);
    }
}

// Over the home 20 m up, then one leg of 2000 m on `course`.
std::vector<MissionItem> oneLeg(const MissionPlace& home, double course) {
    double latitude = 0.0, longitude = 0.0;
    GeographicLib::Geodesic::WGS84().Direct(home.latitude, home.longitude, course, 2000.0, latitude, longitude);
    return {itemAt(mavlink::kNavTakeoff, mavlink::kFrameGlobal, home.latitude, home.longitude, home.altitude + 20.0),
            itemAt(mavlink::kNavWaypoint, mavlink::kFrameGlobal, latitude, longitude, home.altitude + 20.0)};
}

// The wind triangle on one leg: a fixed-wing aircraft flies 20 m/s through the air whatever the
// wind; a multirotor asked for 8 m/s over the ground holds it while the air speed that needs is
// within its 10 m/s, and flies slower where it is not.
TEST(FlightTime, EveryLegIsTimedAtItsGroundSpeedInTheWind) {
    const MissionPlace home{38.6952, -120.7001, 540.0};
    struct Case {
        const char* what;
        double course;
        Wind wind;
        double fixedWingGroundSpeed;
        double multirotorGroundSpeed;
    };
    const double crossOf8 = std::sqrt(20.0 * 20.0 - 8.0 * 8.0);
    const double quarterOf8 = -8.0 * std::sqrt(0.5) + std::sqrt(20.0 * 20.0 - 32.0);
    const Case cases[] = {
        {"still air", 90.0, Wind{}, 20.0, 8.0},
        {"a tailwind", 90.0, Wind{8.0, 270.0}, 28.0, 8.0},
        {"a headwind", 90.0, Wind{8.0, 90.0}, 12.0, 2.0},
        {"a crosswind", 0.0, Wind{8.0, 90.0}, crossOf8, 6.0},
        {"a quartering headwind", 0.0, Wind{8.0, 45.0}, quarterOf8, -8.0 * std::sqrt(0.5) + std::sqrt(100.0 - 32.0)},
        {"a headwind from across north", 350.0, Wind{8.0, 350.0}, 12.0, 2.0},
    };
    const FlightSpeeds fixedWing{20.0, 2.0, 2.0, 30.0};
    const FlightSpeeds multirotorSpeeds{8.0, 2.0, 2.0, 10.0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<MissionItem> items = oneLeg(home, c.course);
        const FlightTime winged =
            estimateFlightTime(items, home, FlightConditions{VehicleType::FixedWing, fixedWing, c.wind}, 0);
        EXPECT_NEAR(winged.totalSeconds, 10.0 + 2000.0 / c.fixedWingGroundSpeed, 0.01);
        // A sortie's leg between two fires, on the plane around its base, at the same speeds.
        EXPECT_NEAR(
            legFlightSeconds(2000.0, c.course, 0.0, FlightConditions{VehicleType::FixedWing, fixedWing, c.wind}),
            2000.0 / c.fixedWingGroundSpeed, 1e-9);
        EXPECT_NEAR(legFlightSeconds(2000.0, c.course, -30.0, multirotor(multirotorSpeeds, c.wind)),
                    stopToStop(2000.0, std::min(8.0, c.multirotorGroundSpeed)), 1e-9);
        const FlightTime hover = estimateFlightTime(items, home, multirotor(multirotorSpeeds, c.wind), 0);
        EXPECT_NEAR(hover.totalSeconds,
                    10.0 + kMultirotorTakeoffSeconds + stopToStop(2000.0, std::min(8.0, c.multirotorGroundSpeed)),
                    0.01);
    }
}

TEST(FlightTime, ALegTheAircraftCannotFlyAgainstTheWindIsRefusedWithTheReason) {
    const MissionPlace home{38.6952, -120.7001, 540.0};
    const FlightSpeeds speeds{20.0, 2.0, 2.0, 30.0};
    struct Case {
        const char* what;
        double course;
        Wind wind;
    };
    const Case cases[] = {
        {"a headwind stronger than the air speed", 90.0, Wind{25.0, 90.0}},
        {"a headwind that leaves less than 1 m/s", 90.0, Wind{19.5, 90.0}},
        {"a crosswind as strong as the air speed", 0.0, Wind{20.0, 90.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            estimateFlightTime(oneLeg(home, c.course), home, FlightConditions{VehicleType::FixedWing, speeds, c.wind},
                               0);
            ADD_FAILURE() << "timed";
        } catch (const UnflyableLegError& error) {
            EXPECT_NE(std::string(error.what()).find("from 90 degrees"), std::string::npos) << error.what();
        }
    }
    EXPECT_THROW(
        legFlightSeconds(2000.0, 90.0, 0.0, FlightConditions{VehicleType::FixedWing, speeds, Wind{25.0, 90.0}}),
        UnflyableLegError);
    // The same wind behind the aircraft only speeds it up.
    EXPECT_NO_THROW(estimateFlightTime(oneLeg(home, 270.0), home,
                                       FlightConditions{VehicleType::FixedWing, speeds, Wind{25.0, 90.0}}, 0));
}

// A multirotor rounds a gentle bend at speed and stops at a sharp corner: 500 m north, then 500 m
// on a course turned by `turn`, and a hold at the end.
TEST(FlightTime, AMultirotorStopsAtASharpCornerButNotAtAGentleBend) {
    const MissionPlace home{38.6952, -120.7001, 540.0};
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    double cornerLatitude = 0.0, cornerLongitude = 0.0;
    wgs84.Direct(home.latitude, home.longitude, 0.0, 500.0, cornerLatitude, cornerLongitude);
    struct Case {
        double turn;
        bool stops;
    };
    const Case cases[] = {{0.0, false}, {30.0, false}, {60.0, true}, {90.0, true}};
    const FlightSpeeds speeds{10.0, 2.0, 2.0, 10.0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turn);
        double endLatitude = 0.0, endLongitude = 0.0, azimuth = 0.0;
        wgs84.Direct(cornerLatitude, cornerLongitude, c.turn, 500.0, endLatitude, endLongitude, azimuth);
        MissionItem hold = itemAt(mavlink::kNavLoiterTime, mavlink::kFrameGlobal, endLatitude, endLongitude, 560.0);
        hold.params[0] = 7.0;
        const std::vector<MissionItem> items = {
            itemAt(mavlink::kNavTakeoff, mavlink::kFrameGlobal, home.latitude, home.longitude, 560.0),
            itemAt(mavlink::kNavWaypoint, mavlink::kFrameGlobal, cornerLatitude, cornerLongitude, 560.0),
            hold,
        };
        const double legs = c.stops ? 2.0 * stopToStop(500.0, 10.0) : stopToStop(1000.0, 10.0);
        const FlightTime time = estimateFlightTime(items, home, multirotor(speeds), 0);
        EXPECT_NEAR(time.totalSeconds, 10.0 + kMultirotorTakeoffSeconds + legs + 7.0, 0.01);
    }
}

// A fixed-wing aircraft starts a hold once on its circle, which it reaches 80 m early: straight in
// from afar, and from a waypoint, which it counts as reached within 50 m of the circle it left;
// where a loop is smaller than its circles, only after swinging out from inside the next one.
TEST(FlightTime, AFixedWingAircraftHoldsOnItsCircles) {
    const MissionPlace home{38.6952, -120.7001, 540.0};
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    struct Case {
        const char* what;
        double toWaypoint;  // metres east of the first hold
        double toSecond;    // metres north of the waypoint
        double waypointSeconds;
        double secondSeconds;
    };
    const Case cases[] = {
        {"a loop larger than its circles", 300.0, 300.0, (300.0 - 80.0 - 50.0) / 20.0,
         (300.0 - 80.0) / 20.0 + kFixedWingStraightHoldCaptureSeconds},
        {"a loop smaller than its circles", 60.0, 40.0, 0.0, kFixedWingHoldCaptureFromInsideSeconds},
    };
    const FlightSpeeds speeds{20.0, 2.0, 2.0, 30.0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double aLatitude = 0.0, aLongitude = 0.0, wLatitude = 0.0, wLongitude = 0.0, bLatitude = 0.0, bLongitude = 0.0;
        wgs84.Direct(home.latitude, home.longitude, 0.0, 1000.0, aLatitude, aLongitude);
        wgs84.Direct(aLatitude, aLongitude, 90.0, c.toWaypoint, wLatitude, wLongitude);
        wgs84.Direct(wLatitude, wLongitude, 0.0, c.toSecond, bLatitude, bLongitude);
        MissionItem first = itemAt(mavlink::kNavLoiterTime, mavlink::kFrameGlobal, aLatitude, aLongitude, 560.0);
        first.params[0] = 10.0;
        first.params[2] = 80.0;
        MissionItem second = first;
        second.params[4] = bLatitude;
        second.params[5] = bLongitude;
        second.params[0] = 30.0;
        const std::vector<MissionItem> items = {
            itemAt(mavlink::kNavTakeoff, mavlink::kFrameGlobal, home.latitude, home.longitude, 560.0), first,
            itemAt(mavlink::kNavWaypoint, mavlink::kFrameGlobal, wLatitude, wLongitude, 560.0), second};
        const FlightTime time =
            estimateFlightTime(items, home, FlightConditions{VehicleType::FixedWing, speeds, Wind{}}, 0);
        const double straightIn = (1000.0 - 80.0) / 20.0 + kFixedWingStraightHoldCaptureSeconds;
        EXPECT_NEAR(time.totalSeconds, 10.0 + straightIn + 10.0 + c.waypointSeconds + c.secondSeconds + 30.0, 0.01);
    }
}

// Once round a circle of radius r over the ground at air speed v in a wind w, each stretch at
// its ground speed: 4 r v E(w / v) / (v² - w²), E the complete elliptic integral of the second
// kind (the ground speed along course ψ is w cos ψ + sqrt(v² - w² sin² ψ)).
double circleInWind(double radius, double airSpeed, double wind) {
    return 4.0 * radius * airSpeed * std::comp_ellint_2(wind / airSpeed) / (airSpeed * airSpeed - wind * wind);
}

TEST(FlightTime, AFixedWingAircraftTooFastOverTheGroundForItsCircleComesRoundOnceMore) {
    // A hold 1000 m north of the take-off, a waypoint 300 m east, a hold 300 m north of it: the
    // simulated plane's 22 m/s and 80 m circles, whose look-ahead (15 s · 0.75 / π of the ground
    // speed) is 79 m in still air and 122 m with 12 m/s behind it.
    const MissionPlace home{38.6952, -120.7001, 540.0};
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    double aLatitude = 0.0, aLongitude = 0.0, wLatitude = 0.0, wLongitude = 0.0, bLatitude = 0.0, bLongitude = 0.0;
    wgs84.Direct(home.latitude, home.longitude, 0.0, 1000.0, aLatitude, aLongitude);
    wgs84.Direct(aLatitude, aLongitude, 90.0, 300.0, wLatitude, wLongitude);
    wgs84.Direct(wLatitude, wLongitude, 0.0, 300.0, bLatitude, bLongitude);
    MissionItem first = itemAt(mavlink::kNavLoiterTime, mavlink::kFrameGlobal, aLatitude, aLongitude, 560.0);
    first.params[0] = 10.0;
    first.params[2] = 80.0;
    MissionItem second = first;
    second.params[4] = bLatitude;
    second.params[5] = bLongitude;
    const std::vector<MissionItem> items = {
        itemAt(mavlink::kNavTakeoff, mavlink::kFrameGlobal, home.latitude, home.longitude, 560.0), first,
        itemAt(mavlink::kNavWaypoint, mavlink::kFrameGlobal, wLatitude, wLongitude, 560.0), second};
    const double crosswind = std::sqrt(22.0 * 22.0 - 12.0 * 12.0);
    const double quartering = 12.0 * std::sqrt(0.5) + std::sqrt(22.0 * 22.0 - 72.0);
    struct Case {
        const char* what;
        Wind wind;
        double northSpeed;  // over the ground on the legs north
        double eastSpeed;   // over the ground on the leg east
        int circles;        // flown once more before a hold begins
    };
    const Case cases[] = {
        {"still air: the look-ahead within the circle", Wind{}, 22.0, 22.0, 0},
        {"a headwind on the legs to the holds", Wind{12.0, 0.0}, 10.0, crosswind, 0},
        {"a tailwind on the legs to the holds, after the climb and the waypoint's turn", Wind{12.0, 180.0}, 34.0,
         crosswind, 2},
        {"a wind a quarter behind, across into the clockwise circles' turn", Wind{12.0, 225.0}, quartering, quartering,
         0},
        {"a wind a quarter behind, across out of their turn", Wind{12.0, 135.0}, quartering,
         quartering - 24.0 * std::sqrt(0.5), 2},
    };
    const FlightSpeeds speeds{22.0, 2.0, 2.0, 30.0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FlightTime time =
            estimateFlightTime(items, home, FlightConditions{VehicleType::FixedWing, speeds, c.wind}, 0);
        const double flown = 10.0 + (1000.0 - 80.0) / c.northSpeed + kFixedWingStraightHoldCaptureSeconds + 10.0 +
                             (300.0 - 80.0 - 50.0) / c.eastSpeed + (300.0 - 80.0) / c.northSpeed +
                             kFixedWingStraightHoldCaptureSeconds + 10.0;
        EXPECT_NEAR(time.totalSeconds, flown + c.circles * circleInWind(80.0, 22.0, c.wind.speed), 0.05);
    }
    // Holds 150 m apart, their 80 m circles overlapping: leaving the first wherever its time runs
    // out, the aircraft comes round the second once more with the wind behind it, not into it.
    double cLatitude = 0.0, cLongitude = 0.0;
    wgs84.Direct(aLatitude, aLongitude, 0.0, 150.0, cLatitude, cLongitude);
    MissionItem overlapping = first;
    overlapping.params[4] = cLatitude;
    overlapping.params[5] = cLongitude;
    const std::vector<MissionItem> pair = {items[0], first, overlapping};
    for (const Case& c : {cases[1], cases[2]}) {
        SCOPED_TRACE(c.what);
        const FlightTime time =
            estimateFlightTime(pair, home, FlightConditions{VehicleType::FixedWing, speeds, c.wind}, 0);
        const double flown = 10.0 + (1000.0 - 80.0) / c.northSpeed + kFixedWingStraightHoldCaptureSeconds + 10.0 +
                             (150.0 - 80.0) / c.northSpeed + kFixedWingHoldCaptureSeconds + 10.0;
        EXPECT_NEAR(time.totalSeconds, flown + c.circles * circleInWind(80.0, 22.0, c.wind.speed), 0.05);
    }
    // A wind as strong as the air speed behind the leg to a hold: the leg flies, its circle not.
    const std::vector<MissionItem> straightOut(items.begin(), items.begin() + 2);
    try {
        estimateFlightTime(straightOut, home, FlightConditions{VehicleType::FixedWing, speeds, Wind{25.0, 180.0}}, 0);
        ADD_FAILURE() << "a circle that cannot be held was timed";
    } catch (const UnflyableLegError& error) {
        EXPECT_NE(std::string(error.what()).find("the circle of 80 m"), std::string::npos) << error.what();
    }
}

TEST(FlightTime, ReadsAsACrewDoes) {
    EXPECT_EQ(durationText(0.4), "0 min 00 s");
    EXPECT_EQ(durationText(2205.4), "36 min 45 s");
    EXPECT_EQ(durationText(3599.6), "1 h 00 min 00 s");
    EXPECT_EQ(durationText(3726.0), "1 h 02 min 06 s");
}

}  // namespace
}  // namespace firepoint::tools
