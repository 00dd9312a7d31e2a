#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "mavlink/Airframe.h"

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

/// The speeds each type flies at unless the mission file says otherwise: a multirotor's as
/// above; a quadplane cruises at 25 m/s (the airspeed ArduPilot's simulated quadplane cruises
/// at, `AIRSPEED_CRUISE`; its lift motors help below 18 m/s, `Q_ASSIST_SPEED`) and climbs and
/// descends on its lift motors at ArduPlane's 2.5 and 1.5 m/s (`Q_WP_SPEED_UP`,
/// `Q_WP_SPEED_DN`); a fixed-wing aircraft cruises at 22 m/s (the simulated plane's
/// `AIRSPEED_CRUISE`) and climbs and sinks at ArduPlane's 5 m/s (`TECS_CLMB_MAX`,
/// `TECS_SINK_MAX`).
FlightSpeeds defaultSpeeds(VehicleType type);

/// How steeply (metres down per metre along the ground) a fixed-wing aircraft's landing
/// descends at most: 10 %, about 5.7 degrees, the steepest glide slope ArduPlane's landing
/// guide recommends starting with; steeper slopes leave too little room for the flare.
constexpr double kLandingGlideSlope = 0.10;
/// The pitch (degrees) a fixed-wing take-off climbs at least with, as ArduPlane reads the
/// take-off's param1; 15 degrees is within the simulated plane's pitch limit (25 degrees).
constexpr double kTakeoffMinimumPitchDegrees = 15.0;
/// The deceleration (m/s²) with which a quadplane slows from its cruise to a hover before a
/// vertical landing: ArduPlane's `Q_TRANS_DECEL` default. ArduPlane refuses to arm for a
/// vertical landing whose approach is shorter than three quarters of the stopping distance this
/// gives at its cruise airspeed ("VTOL land too short").
constexpr double kQuadplaneTransitionDeceleration = 2.0;

/// Metres a quadplane needs before its landing point to slow down from `cruise` (m/s) on its
/// wings and circle into the approach: the stopping distance at `kQuadplaneTransitionDeceleration`
/// plus `loiterRadius`, since the approach starts where the circle over its first point is left.
double quadplaneApproachMetres(double cruise, double loiterRadius);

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
    /// The kind of aircraft, which decides the take-off, the loiters' radius and the landing.
    Airframe airframe;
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
