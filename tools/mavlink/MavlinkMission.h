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

/// One point of the planned route as a ground station needs it.
struct MissionPoint {
    MissionPlace place;
    std::optional<double> orbitTime;    ///< seconds
    std::optional<double> orbitRadius;  ///< metres
    std::optional<std::string> photoType;
};

/// What a MAVLink mission is made from: where the vehicle starts (the home position), the fire
/// the camera faces, the route in order, and where the vehicle goes afterwards.
struct MissionRequest {
    MissionPlace home;
    MissionPlace fire;
    std::vector<MissionPoint> route;
    MissionPlace destination;
};

/// MAVLink command and frame numbers used by the export (from MAVLink's common message set).
namespace mavlink {
constexpr int kNavWaypoint = 16;
constexpr int kNavLoiterTime = 19;
constexpr int kDoSetRoiLocation = 195;
constexpr int kDoSetRoiNone = 197;
constexpr int kImageStartCapture = 2000;

constexpr int kFrameGlobal = 0;   ///< latitude, longitude, altitude above mean sea level
constexpr int kFrameMission = 2;  ///< a command that has no position
}  // namespace mavlink

/// One mission item; a parameter without a value is one the command does not use.
struct MissionItem {
    int command = mavlink::kNavWaypoint;
    int frame = mavlink::kFrameGlobal;
    std::array<std::optional<double>, 7> params{};  ///< param1..4, latitude, longitude, altitude
    bool autoContinue = true;

    bool hasPlace() const { return params[4].has_value(); }
};

/// The items of the mission, in flight order: face the fire, fly the route (a loiter where a
/// point has an orbit time, a single picture after each point with a "photoType"), release the
/// camera, fly to the destination.
std::vector<MissionItem> buildMissionItems(const MissionRequest& request);

/// Settings a ground station's plan file carries besides the items.
struct PlanFileSettings {
    int firmwareType = 3;  ///< MAV_AUTOPILOT: 3 ArduPilot, 12 PX4, 0 generic
    int vehicleType = 2;   ///< MAV_TYPE: 2 quadrotor, 1 fixed wing
    double cruiseSpeed = 15.0;  ///< m/s
    double hoverSpeed = 5.0;    ///< m/s
};

/// The JSON plan file (fileType "Plan", version 1) of `request`.
std::string formatPlanFile(const MissionRequest& request, const PlanFileSettings& settings);

/// The plain-text waypoint list ("QGC WPL 110") of `request`; item 0 is the home position.
std::string formatWaypointList(const MissionRequest& request);

}  // namespace firepoint::tools
