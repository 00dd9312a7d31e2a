#include "mavlink/MavlinkMission.h"

#include "flightpath/FlightPath.h"
#include "vehicle/TakeoffAndLanding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace firepoint::tools {
namespace {

using Json = nlohmann::json;

// A plan file's "AltitudeMode" of an item, as ground stations number it: what the item's
// altitude is measured from. It must say what the item's frame says, or the station shows (and
// edits) the altitude against the wrong datum.
constexpr int kAltitudeModeRelative = 1;  // above the home position
constexpr int kAltitudeModeAbsolute = 2;  // above mean sea level

int altitudeModeOf(const MissionItem& item) {
    switch (item.frame) {
        case mavlink::kFrameGlobal: return kAltitudeModeAbsolute;
        case mavlink::kFrameGlobalRelativeAltitude: return kAltitudeModeRelative;
    }
    throw std::logic_error("a mission item with a place has frame " + std::to_string(item.frame) +
                           ", which the plan file cannot describe");
}

// The item's altitude above mean sea level, whatever its frame measures it from.
double altitudeAboveMeanSeaLevel(const MissionItem& item, const MissionPlace& home) {
    return item.frame == mavlink::kFrameGlobalRelativeAltitude ? home.altitude + item.params[6] : item.params[6];
}

void place(MissionItem& item, const MissionPlace& where) {
    item.hasPlace = true;
    item.params[4] = where.latitude;
    item.params[5] = where.longitude;
    item.params[6] = where.altitude;
}

// Hold time, acceptance radius, pass-by distance and yaw all 0: fly through the point with the
// autopilot's own acceptance radius and yaw behaviour.
MissionItem waypointAt(const MissionPlace& where) {
    MissionItem item;
    item.command = mavlink::kNavWaypoint;
    item.frame = mavlink::kFrameGlobal;
    place(item, where);
    return item;
}

// Multirotor autopilots hold over the point for the orbit time; fixed-wing ones circle it,
// turning the way the sign of param3 says, which is why a loiter without a radius of its own
// still gets one (the loop's): a zero has no sign.
MissionItem routePoint(const MissionPoint& point, double loiterRadius) {
    if (!point.orbitTime) return waypointAt(point.place);
    MissionItem item;
    item.command = mavlink::kNavLoiterTime;
    item.frame = mavlink::kFrameGlobal;
    item.params[0] = *point.orbitTime;
    item.params[1] = 0.0;  // heading not required before leaving
    item.params[2] = loiterRadius;
    item.params[3] = 0.0;  // leave towards the next point from the circle's centre line
    place(item, point.place);
    return item;
}

MissionItem singleImageFromAllCameras() {
    MissionItem item;
    item.command = mavlink::kImageStartCapture;
    item.frame = mavlink::kFrameMission;
    item.params[0] = 0.0;  // all cameras
    item.params[1] = 0.0;  // no interval: one shot
    item.params[2] = 1.0;  // one image
    return item;
}

void requireFinite(const std::optional<double>& value, const char* what) {
    if (value && !std::isfinite(*value)) {
        throw std::invalid_argument(std::string("a route point's ") + what + " is not a finite number");
    }
}

// All orbits of the loop share one radius; the first one found stands for the route.
double loopOrbitRadius(const std::vector<MissionPoint>& route) {
    for (const MissionPoint& point : route) {
        if (point.orbitRadius) return *point.orbitRadius;
    }
    return 0.0;
}

// Circles the point until it is at the point's altitude, then leaves towards the next item: how a
// winged aircraft changes height over a place, and where its landing approach begins.
MissionItem loiterToAltitudeAt(const MissionPlace& where, double signedRadius) {
    MissionItem item;
    item.command = mavlink::kNavLoiterToAlt;
    item.frame = mavlink::kFrameGlobal;
    item.params[0] = 0.0;  // no heading required before leaving (ArduPlane keeps none)
    item.params[1] = signedRadius;
    item.params[3] = 0.0;  // the next leg starts from the circle's centre line
    place(item, where);
    return item;
}

// A loiter's radius keeps its sign even where the route gives none: autopilots read a -0 as
// clockwise, and ArduPilot keeps nothing of param3 but its sign.
double signedRadius(double sense, double radius, double leastRadius) {
    return sense * std::max({std::fabs(radius), leastRadius, 1.0});
}

// MAV_TYPE of the airframe, for a ground station's plan view.
int mavType(VehicleType type) {
    switch (type) {
        case VehicleType::Multirotor: return 2;  // quadrotor
        case VehicleType::Quadplane: return 20;  // quadrotor VTOL
        case VehicleType::FixedWing: return 1;   // fixed wing
    }
    return 2;
}

}  // namespace

std::vector<MissionItem> buildMissionItems(const MissionRequest& request) {
    const FlightPath path = flightPathOf(request);
    for (const MissionPoint& point : request.route) {
        requireFinite(point.orbitTime, "orbit time");
        requireFinite(point.orbitRadius, "orbit radius");
    }
    if (!(request.speeds.cruise > 0.0 && std::isfinite(request.speeds.cruise))) {
        throw std::invalid_argument("the cruise speed is not a positive finite number");
    }

    std::vector<MissionItem> items;
    items.reserve(path.stops.size() + request.route.size() + 5);

    // Before the take-off, so that one command stands between each two navigation items: the
    // autopilot starts the next navigation item before the second of two commands between them,
    // and the camera faces the fire from the ground on.
    MissionItem faceTheFire;
    faceTheFire.command = mavlink::kDoSetRoiLocation;
    faceTheFire.frame = mavlink::kFrameGlobal;
    faceTheFire.params[0] = 0.0;  // every gimbal
    place(faceTheFire, request.fire);
    items.push_back(faceTheFire);

    const VehicleType type = request.airframe.type;
    const bool onWings = fliesOnWings(type);
    // Climbs over the home position; pitch and yaw are the autopilot's own.
    MissionItem takeoff;
    takeoff.command = mavlink::kNavTakeoff;
    takeoff.frame = mavlink::kFrameGlobal;
    place(takeoff, path.stops[1].place);
    if (type == VehicleType::Quadplane) {
        // ArduPlane climbs by the altitude's number from where it stands, whatever the frame
        // says: the frame that means what it does is the one relative to the home position.
        takeoff.command = mavlink::kNavVtolTakeoff;
        takeoff.frame = mavlink::kFrameGlobalRelativeAltitude;
        takeoff.params[6] = path.stops[1].place.altitude - request.home.altitude;
    } else if (type == VehicleType::FixedWing) {
        // Down the runway the aircraft faces, climbing at least this steeply.
        takeoff.params[0] = kTakeoffMinimumPitchDegrees;
    }
    items.push_back(takeoff);

    // The autopilot's own cruise speed is not the one the flight time is estimated with. A
    // winged aircraft is told its airspeed: ArduPlane takes a ground speed as the least it may
    // fly over the ground, not as its speed.
    MissionItem cruise;
    cruise.command = mavlink::kDoChangeSpeed;
    cruise.frame = mavlink::kFrameMission;
    cruise.params[0] = onWings ? 0.0 : 1.0;  // airspeed or ground speed
    cruise.params[1] = request.speeds.cruise;
    cruise.params[2] = -1.0;  // throttle unchanged
    cruise.params[3] = 0.0;   // an absolute speed
    items.push_back(cruise);

    MissionItem releaseTheCamera;
    releaseTheCamera.command = mavlink::kDoSetRoiNone;
    releaseTheCamera.frame = mavlink::kFrameMission;
    releaseTheCamera.params[0] = 0.0;  // every gimbal
    const int lastRoutePoint = static_cast<int>(request.route.size()) - 1;
    if (lastRoutePoint < 0) items.push_back(releaseTheCamera);

    const double sense = request.counterClockwise ? -1.0 : 1.0;
    const double loopRadius = loopOrbitRadius(request.route);
    const double leastRadius = request.airframe.loiterRadius;
    // The ground stops at either end are the take-off's start and the landing's end; a
    // quadplane's stop over the destination is its landing's own first part.
    const std::size_t lastFlown = type == VehicleType::Quadplane ? path.stops.size() - 2 : path.stops.size() - 1;
    for (std::size_t i = 2; i < lastFlown; ++i) {
        const FlightStop& stop = path.stops[i];
        const FlightLegKind arrivingBy = path.legs[i - 1].kind;
        // A winged aircraft changes height over a place by circling there.
        const bool circlesToHeight =
            onWings && (arrivingBy == FlightLegKind::Climb || arrivingBy == FlightLegKind::Descent);
        if (onWings && i == path.approachStop) {
            items.push_back(loiterToAltitudeAt(stop.place, signedRadius(sense, leastRadius, leastRadius)));
            continue;
        }
        if (stop.routePoint < 0) {
            items.push_back(circlesToHeight ? loiterToAltitudeAt(stop.place, signedRadius(sense, 0.0, leastRadius))
                                            : waypointAt(stop.place));
            continue;
        }
        const MissionPoint& point = request.route[static_cast<std::size_t>(stop.routePoint)];
        const double radius = signedRadius(sense, point.orbitRadius.value_or(loopRadius), leastRadius);
        items.push_back(circlesToHeight && !point.orbitTime ? loiterToAltitudeAt(point.place, radius)
                                                            : routePoint(point, radius));
        items.back().routePoint = stop.routePoint;
        if (point.photoType) items.push_back(singleImageFromAllCameras());
        if (stop.routePoint == lastRoutePoint) items.push_back(releaseTheCamera);
    }

    // A multirotor descends from over the destination onto whatever ground is there, a
    // quadplane slows down to a hover over it and does the same, a fixed-wing aircraft glides
    // down from its approach point; abort altitude, precision landing and yaw are the
    // autopilot's own.
    MissionItem land;
    land.command = type == VehicleType::Quadplane ? mavlink::kNavVtolLand : mavlink::kNavLand;
    land.frame = mavlink::kFrameGlobal;
    place(land, path.stops.back().place);
    items.push_back(land);
    return items;
}

std::string formatPlanFile(const MissionRequest& request, const PlanFileSettings& settings) {
    return formatPlanFile(buildMissionItems(request), request.home, request.speeds.cruise, request.airframe.type,
                          settings);
}

std::string formatPlanFile(const std::vector<MissionItem>& missionItems, const MissionPlace& home, double cruiseSpeed,
                           VehicleType type, const PlanFileSettings& settings) {
    Json items = Json::array();
    int jumpId = 1;
    for (const MissionItem& item : missionItems) {
        Json entry = {
            {"type", "SimpleItem"},  {"command", item.command},           {"frame", item.frame},
            {"params", item.params}, {"autoContinue", item.autoContinue}, {"doJumpId", jumpId++},
        };
        if (item.hasPlace) {
            entry["Altitude"] = item.params[6];
            entry["AltitudeMode"] = altitudeModeOf(item);
            entry["AMSLAltAboveTerrain"] = altitudeAboveMeanSeaLevel(item, home);
        }
        items.push_back(std::move(entry));
    }
    const Json plan = {
        {"fileType", "Plan"},
        {"version", 1},
        {"groundStation", "firepoint-plan"},
        {"mission",
         {
             {"version", 2},
             {"firmwareType", settings.firmwareType},
             {"vehicleType", settings.vehicleType >= 0 ? settings.vehicleType : mavType(type)},
             {"cruiseSpeed", static_cast<int>(std::lround(cruiseSpeed))},
             {"hoverSpeed", settings.hoverSpeed},
             {"plannedHomePosition", {home.latitude, home.longitude, home.altitude}},
             {"items", std::move(items)},
         }},
        {"geoFence", {{"version", 2}, {"circles", Json::array()}, {"polygons", Json::array()}}},
        {"rallyPoints", {{"version", 2}, {"points", Json::array()}}},
    };
    return plan.dump(4) + "\n";
}

std::string formatWaypointList(const MissionRequest& request) {
    return formatWaypointList(buildMissionItems(request), request.home);
}

std::string formatWaypointList(const std::vector<MissionItem>& items, const MissionPlace& home) {
    std::string text = "QGC WPL 110\n";
    char line[512];
    const auto append = [&](int index, bool current, const MissionItem& item) {
        const auto& p = item.params;
        std::snprintf(line, sizeof line, "%d\t%d\t%d\t%d\t%.8g\t%.8g\t%.8g\t%.8g\t%.10f\t%.10f\t%.3f\t%d\n", index,
                      current ? 1 : 0, item.frame, item.command, p[0], p[1], p[2], p[3], p[4], p[5], p[6],
                      item.autoContinue ? 1 : 0);
        text += line;
    };
    append(0, true, waypointAt(home));
    int index = 1;
    for (const MissionItem& item : items) append(index++, false, item);
    return text;
}

}  // namespace firepoint::tools
