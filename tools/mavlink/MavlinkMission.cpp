#include "MavlinkMission.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace firepoint::tools {
namespace {

using Json = nlohmann::json;

// The plan file's altitude mode for absolute altitudes (above mean sea level).
constexpr int kAltitudeModeAbsolute = 2;

void place(MissionItem& item, const MissionPlace& where) {
    item.params[4] = where.latitude;
    item.params[5] = where.longitude;
    item.params[6] = where.altitude;
}

MissionItem waypointAt(const MissionPlace& where) {
    MissionItem item;
    item.command = mavlink::kNavWaypoint;
    item.frame = mavlink::kFrameGlobal;
    item.params[0] = 0.0;  // hold time
    item.params[1] = 0.0;  // acceptance radius: the autopilot's own
    item.params[2] = 0.0;  // pass through the point
    place(item, where);
    return item;
}

MissionItem routePoint(const MissionPoint& point) {
    if (!point.orbitTime) return waypointAt(point.place);
    MissionItem item;
    item.command = mavlink::kNavLoiterTime;
    item.frame = mavlink::kFrameGlobal;
    item.params[0] = *point.orbitTime;
    item.params[1] = 0.0;  // heading not required before leaving
    item.params[2] = point.orbitRadius.value_or(0.0);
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

void requireFinite(const MissionPlace& where, const char* what) {
    if (!std::isfinite(where.latitude) || !std::isfinite(where.longitude) ||
        !std::isfinite(where.altitude)) {
        throw std::invalid_argument(std::string("the ") + what +
                                    " has no finite position; a MAVLink mission needs one");
    }
}

}  // namespace

std::vector<MissionItem> buildMissionItems(const MissionRequest& request) {
    requireFinite(request.fire, "fire");
    requireFinite(request.destination, "destination");
    for (const MissionPoint& point : request.route) requireFinite(point.place, "route point");

    std::vector<MissionItem> items;
    items.reserve(request.route.size() * 2 + 3);

    MissionItem faceTheFire;
    faceTheFire.command = mavlink::kDoSetRoiLocation;
    faceTheFire.frame = mavlink::kFrameGlobal;
    faceTheFire.params[0] = 0.0;  // every gimbal
    place(faceTheFire, request.fire);
    items.push_back(faceTheFire);

    for (const MissionPoint& point : request.route) {
        items.push_back(routePoint(point));
        if (point.photoType) items.push_back(singleImageFromAllCameras());
    }

    MissionItem releaseTheCamera;
    releaseTheCamera.command = mavlink::kDoSetRoiNone;
    releaseTheCamera.frame = mavlink::kFrameMission;
    releaseTheCamera.params[0] = 0.0;  // every gimbal
    items.push_back(releaseTheCamera);

    items.push_back(waypointAt(request.destination));
    return items;
}

std::string formatPlanFile(const MissionRequest& request, const PlanFileSettings& settings) {
    requireFinite(request.home, "origin");
    Json items = Json::array();
    int jumpId = 1;
    for (const MissionItem& item : buildMissionItems(request)) {
        Json params = Json::array();
        for (const auto& value : item.params) {
            params.push_back(value ? Json(*value) : Json(nullptr));
        }
        Json entry = {
            {"type", "SimpleItem"},
            {"command", item.command},
            {"frame", item.frame},
            {"params", std::move(params)},
            {"autoContinue", item.autoContinue},
            {"doJumpId", jumpId++},
        };
        if (item.hasPlace()) {
            entry["Altitude"] = *item.params[6];
            entry["AltitudeMode"] = kAltitudeModeAbsolute;
            entry["AMSLAltAboveTerrain"] = nullptr;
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
             {"vehicleType", settings.vehicleType},
             {"cruiseSpeed", settings.cruiseSpeed},
             {"hoverSpeed", settings.hoverSpeed},
             {"plannedHomePosition",
              {request.home.latitude, request.home.longitude, request.home.altitude}},
             {"items", std::move(items)},
         }},
        {"geoFence", {{"version", 2}, {"circles", Json::array()}, {"polygons", Json::array()}}},
        {"rallyPoints", {{"version", 2}, {"points", Json::array()}}},
    };
    return plan.dump(4) + "\n";
}

std::string formatWaypointList(const MissionRequest& request) {
    requireFinite(request.home, "origin");
    std::string text = "QGC WPL 110\n";
    char line[512];
    const auto append = [&](int index, bool current, const MissionItem& item) {
        const auto value = [](const std::optional<double>& p) { return p.value_or(0.0); };
        std::snprintf(line, sizeof line,
                      "%d\t%d\t%d\t%d\t%.8g\t%.8g\t%.8g\t%.8g\t%.10f\t%.10f\t%.3f\t%d\n", index,
                      current ? 1 : 0, item.frame, item.command, value(item.params[0]),
                      value(item.params[1]), value(item.params[2]), value(item.params[3]),
                      value(item.params[4]), value(item.params[5]), value(item.params[6]),
                      item.autoContinue ? 1 : 0);
        text += line;
    };
    append(0, true, waypointAt(request.home));
    int index = 1;
    for (const MissionItem& item : buildMissionItems(request)) append(index++, false, item);
    return text;
}

}  // namespace firepoint::tools
