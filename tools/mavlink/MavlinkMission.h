#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "flightpath/MissionRequest.h"
#include "vehicle/Airframe.h"

namespace firepoint::tools {

/// MAVLink command and frame numbers used by the export (from MAVLink's common message set).
namespace mavlink {
constexpr int kNavWaypoint = 16;
constexpr int kNavLoiterTime = 19;
constexpr int kNavLand = 21;
constexpr int kNavTakeoff = 22;
constexpr int kNavLoiterToAlt = 31;
constexpr int kNavVtolTakeoff = 84;
constexpr int kNavVtolLand = 85;
constexpr int kDoChangeSpeed = 178;
constexpr int kDoSetRoiLocation = 195;
constexpr int kDoSetRoiNone = 197;
constexpr int kImageStartCapture = 2000;

constexpr int kFrameGlobal = 0;                  ///< latitude, longitude, altitude above mean sea level
constexpr int kFrameMission = 2;                 ///< a command that has no position
constexpr int kFrameGlobalRelativeAltitude = 3;  ///< altitude above the home position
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
/// By airframe: a multirotor takes off (`NAV_TAKEOFF`) straight up and lands (`NAV_LAND`)
/// straight down from over the destination. A quadplane takes off on its lift motors
/// (`NAV_VTOL_TAKEOFF`, its altitude above the home position, as ArduPlane reads it whatever the
/// frame), and lands on them (`NAV_VTOL_LAND`) after an approach: a `NAV_LOITER_TO_ALT` at the
/// approach point, `quadplaneApproachMetres` before the destination. A fixed-wing aircraft takes
/// off from a runway (`NAV_TAKEOFF` with `kTakeoffMinimumPitchDegrees`) and lands (`NAV_LAND`)
/// on a glide slope from a `NAV_LOITER_TO_ALT` at the approach point. Both winged types set
/// their airspeed (the multirotor its ground speed) and circle every loiter at no less than the
/// airframe's loiter radius; a loop's direction is the sign of every loiter's radius.
///
/// The places and altitudes are those of `flightPathOf(request)` (FlightPath.h): the take-off
/// climbs to the route's first height, and at least `relativeHeight` above the home position;
/// the destination is reached at the route's last height, and at least `relativeHeight` above
/// the destination, before the landing; a level transit or arrival adds a waypoint over the
/// first or last route point. Throws `std::invalid_argument` when a value is not finite, when
/// the take-off would not climb or the approach would not be above the destination, or when a
/// fixed-wing aircraft cannot glide down to the destination (see `flightPathOf`).
std::vector<MissionItem> buildMissionItems(const MissionRequest& request);

/// Settings a ground station's plan file carries besides the items.
struct PlanFileSettings {
    int firmwareType = 3;  ///< MAV_AUTOPILOT: 3 ArduPilot, 12 PX4, 0 generic
    /// MAV_TYPE: 2 quadrotor, 1 fixed wing, 20 quadrotor VTOL; -1 for the mission's airframe's.
    int vehicleType = -1;
    /// Whole metres per second, as ground stations read it; the cruise speed written is the
    /// request's, rounded (the mission itself sets it exactly).
    int hoverSpeed = 5;
};

/// The JSON plan file (fileType "Plan", version 1) of `request`.
std::string formatPlanFile(const MissionRequest& request, const PlanFileSettings& settings);

/// The JSON plan file of `items`, flown by a `type` aircraft from `home` at `cruiseSpeed` (m/s):
/// for missions laid out by other means than one request, such as several fires in one flight.
std::string formatPlanFile(const std::vector<MissionItem>& items, const MissionPlace& home, double cruiseSpeed,
                           VehicleType type, const PlanFileSettings& settings);

/// The plain-text waypoint list ("QGC WPL 110") of `request`; item 0 is the home position.
std::string formatWaypointList(const MissionRequest& request);

/// The plain-text waypoint list of `items` flown from `home`.
std::string formatWaypointList(const std::vector<MissionItem>& items, const MissionPlace& home);

}  // namespace firepoint::tools
