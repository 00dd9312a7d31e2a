// Flight times of missions, against hand computations on geodesic lengths from PROJ's geod.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <GeographicLib/Geodesic.hpp>

#include "flight/FlightTime.h"
#include "mavlink/MavlinkMission.h"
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

TEST(FlightTime, LegsAtCruiseSpeedClimbAndDescentAtTheirRatesAndEveryHold) {
    struct Case {
        const char* what;
        FlightSpeeds speeds;
        double destinationAltitude;
        double relativeHeight;
    };
    const Case cases[] = {
        {"the defaults", FlightSpeeds{}, 540.0, 150.0},
        {"a slow cruise, a fast climb", FlightSpeeds{6.5, 5.0, 1.0}, 540.0, 150.0},
        {"landing on a ridge above the route", FlightSpeeds{12.0, 3.0, 2.0}, 800.0, 150.0},
        {"a landing shorter than its slow last metres", FlightSpeeds{}, 757.0, 8.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MissionRequest mission = request();
        mission.speeds = c.speeds;
        mission.destination.altitude = c.destinationAltitude;
        mission.relativeHeight = c.relativeHeight;
        const FlightTime time =
            estimateFlightTime(buildMissionItems(mission), mission.home, c.speeds, mission.route.size());

        // Up 222 m over home; the approach flies at the route's height or the relative height
        // over the destination, whichever is higher, climbing on the way when it must.
        const double approachAltitude = std::max(762.0, c.destinationAltitude + c.relativeHeight);
        const double climb = (762.0 - 540.0) / c.speeds.climb;
        const double arrivals[] = {climb + kHomeToFirst / c.speeds.cruise,
                                   climb + (kHomeToFirst + kFirstToSecond) / c.speeds.cruise,
                                   climb + (kHomeToFirst + kFirstToSecond + kSecondToThird) / c.speeds.cruise + 3.0};
        const double toDestination =
            std::max(kThirdToDestination / c.speeds.cruise, (approachAltitude - 762.0) / c.speeds.climb);
        // Down at the descent rate, the last 10 m (or all of a shorter landing) at 0.5 m/s.
        const double drop = approachAltitude - c.destinationAltitude;
        const double slow = std::min(drop, 10.0);
        const double landing = (drop - slow) / c.speeds.descent + slow / 0.5;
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
    mission.speeds = FlightSpeeds{10.0, 2.0, 0.5};
    mission.transitAltitude = 900.0;
    mission.arrivalAltitude = 950.0;
    const FlightTime time =
        estimateFlightTime(buildMissionItems(mission), mission.home, mission.speeds, mission.route.size());

    const double takeoff = (900.0 - 540.0) / 2.0;
    const double downOverThePrePoint = (900.0 - 762.0) / 0.5;
    const double first = takeoff + kHomeToFirst / 10.0 + downOverThePrePoint;
    const double third = first + (kFirstToSecond + kSecondToThird) / 10.0 + 3.0;
    const double upOverTheClosingPoint = (950.0 - 762.0) / 2.0;
    const double landing = (950.0 - 540.0 - 10.0) / 0.5 + 10.0 / 0.5;
    ASSERT_EQ(time.arrivalSeconds.size(), 3u);
    EXPECT_NEAR(time.arrivalSeconds[0], first, 1e-3);
    EXPECT_NEAR(time.arrivalSeconds[2], third, 1e-3);
    EXPECT_NEAR(time.totalSeconds, third + 10.0 + upOverTheClosingPoint + kThirdToDestination / 10.0 + landing, 1e-3);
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
    const FlightSpeeds speeds{20.0, 2.0, 1.0};
    const Case cases[] = {
        // Slowing down from 20 m/s at 2 m/s² takes 5 s more than cruising; 144 m at 1 m/s, 6 m at 0.5.
        {VehicleType::Quadplane,
         itemAt(mavlink::kNavVtolTakeoff, mavlink::kFrameGlobalRelativeAltitude, home.latitude, home.longitude, 200.0),
         mavlink::kNavVtolLand, 500.0 / 20.0 + 5.0 + 144.0 + 12.0},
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
        const FlightTime time = estimateFlightTime(items, home, speeds, 0, c.type);
        // Up 200 m at the climb rate, not to 200 m above the sea; 2000 m out, 1500 m back at the
        // cruise speed, the 50 m down on the way no slower at the sink rate on the wings.
        const double legs = 200.0 / speeds.climb + 2000.0 / speeds.cruise + 1500.0 / speeds.cruise;
        EXPECT_NEAR(time.totalSeconds, legs + c.landingSeconds, 1e-6);
    }
}

// A leg that keeps its latitude or its longitude is still a leg; only one that changes neither,
// over one place, is flown at the vertical rates alone.
TEST(FlightTime, OnlyALegOverOnePlaceHasNoLength) {
    const MissionPlace home{38.6952, -120.7001, 540.0};
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    const FlightSpeeds speeds{10.0, 2.0, 1.0};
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
        const FlightTime time = estimateFlightTime(items, home, speeds, 0);
        EXPECT_EQ(time.totalSeconds, 20.0 / speeds.climb + length / speeds.cruise);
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
