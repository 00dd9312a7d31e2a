#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace firepoint::tools {

/// A place in WGS 84 with its altitude above mean sea level (metres).
struct MissionPlace {
    double latitude = 0.0;
    double longitude = 0.0;
    double altitude = 0.0;
};

/// How fast the vehicle flies (metres per second): the cruise speed the mission sets in the
/// autopilot, and the speeds its flight time is estimated with.
struct FlightSpeeds {
    double cruise = 15.0;  ///< horizontal, over the ground
    double climb = 2.5;    ///< upwards, as a multirotor autopilot climbs by default
    double descent = 1.5;  ///< downwards, as a multirotor autopilot descends by default
};

/// One point of the planned route as a ground station needs it.
struct MissionPoint {
    MissionPlace place;
    std::string name;                   ///< the planner's name for the point, for messages
    std::optional<double> orbitTime;    ///< seconds
    std::optional<double> orbitRadius;  ///< metres
    std::optional<std::string> photoType;
};

/// What a MAVLink mission is made from: where the vehicle takes off (the home position), the
/// fire the camera faces, the route in order, and where the vehicle lands.
struct MissionRequest {
    MissionPlace home;
    MissionPlace fire;
    std::vector<MissionPoint> route;
    MissionPlace destination;
    /// Least height (metres) above the home position after the take-off and above the
    /// destination before the landing: the route's height above the fire.
    double relativeHeight = 0.0;
    /// Turning sense of the loop, which every loiter carries (ground stations and fixed-wing
    /// autopilots read it from the sign of the loiter radius).
    bool counterClockwise = false;
    /// The vehicle's speeds; the cruise speed is set in the autopilot after the take-off.
    FlightSpeeds speeds;
    /// When set, the transit from the origin to the first route point is flown level, at this
    /// altitude (metres above mean sea level) or the take-off altitude if that is higher, and the
    /// vehicle descends over the first route point: the straight leg would come too close to the
    /// terrain under it.
    std::optional<double> transitAltitude;
    /// When set, the vehicle climbs over the last route point to this altitude (or the approach
    /// altitude if that is higher) and flies level to over the destination, for the same reason.
    std::optional<double> arrivalAltitude;
};

/// MAVLink command and frame numbers used by the export (from MAVLink's common message set).
namespace mavlink {
constexpr int kNavWaypoint = 16;
constexpr int kNavLoiterTime = 19;
constexpr int kNavLand = 21;
constexpr int kNavTakeoff = 22;
constexpr int kDoChangeSpeed = 178;
constexpr int kDoSetRoiLocation = 195;
constexpr int kDoSetRoiNone = 197;
constexpr int kImageStartCapture = 2000;

constexpr int kFrameGlobal = 0;   ///< latitude, longitude, altitude above mean sea level
constexpr int kFrameMission = 2;  ///< a command that has no position
}  // namespace mavlink

/// One mission item. A parameter the command does not use is 0: autopilots refuse a NaN in
/// most commands' parameters, and a ground station reads a missing value as NaN.
struct MissionItem {
    int command = mavlink::kNavWaypoint;
    int frame = mavlink::kFrameGlobal;
    std::array<double, 7> params{};  ///< param1..4, latitude, longitude, altitude
    bool hasPlace = false;           ///< whether params 5..7 are a position
    bool autoContinue = true;
    /// The index in the request's route of the point this item flies, or -1 (not written to any
    /// file).
    int routePoint = -1;
};

/// The items of the mission, in flight order: face the fire, take off at the home position, set
/// the cruise speed, fly the route (a loiter where a point has an orbit time, a single picture
/// after each point with a "photoType"), release the camera, fly over the destination and land
/// there.
///
/// The places and altitudes are those of `flightPathOf(request)` (FlightPath.h): the take-off
/// climbs to the route's first height, and at least `relativeHeight` above the home position;
/// the destination is reached at the route's last height, and at least `relativeHeight` above
/// the destination, before the landing; a level transit or arrival adds a waypoint over the
/// first or last route point. Throws `std::invalid_argument` when a value is not finite, or
/// when the take-off would not climb or the approach would not be above the destination.
std::vector<MissionItem> buildMissionItems(const MissionRequest& request);

/// Settings a ground station's plan file carries besides the items.
struct PlanFileSettings {
    int firmwareType = 3;  ///< MAV_AUTOPILOT: 3 ArduPilot, 12 PX4, 0 generic
    int vehicleType = 2;   ///< MAV_TYPE: 2 quadrotor, 1 fixed wing
    /// Whole metres per second, as ground stations read it; the cruise speed written is the
    /// request's, rounded (the mission itself sets it exactly).
    int hoverSpeed = 5;
};

/// The JSON plan file (fileType "Plan", version 1) of `request`.
std::string formatPlanFile(const MissionRequest& request, const PlanFileSettings& settings);

/// The plain-text waypoint list ("QGC WPL 110") of `request`; item 0 is the home position.
std::string formatWaypointList(const MissionRequest& request);

}  // namespace firepoint::tools
