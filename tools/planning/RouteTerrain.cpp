/*
 * Compares the height of each route point with the terrain straight below it, keeps the difference
 * in the route and returns the warnings as text. The legs between points are not looked at here. A
 * stored clearance does not follow a later change of height, so the heights must be settled before
 * the call.
 */
#include "planning/RouteTerrain.h"

#include <cstdio>

namespace firepoint::tools {
namespace {

std::string shortNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

std::vector<std::string> measureClearance(PlannedRoute& route, const TerrainModel& terrain, double minClearanceMetres) {
    std::vector<std::string> notes;
    // Set even if no point finds terrain, so an empty clearance beside it means the terrain gave
    // no height there.
    route.measuredAgainstTerrain = true;
    for (RoutePoint& point : route.points) {
        const std::string label = "point " + std::to_string(point.index) + " \"" + point.name + "\"";
        const TerrainSample below = terrain.sample(point.place.longitude, point.place.latitude);
        if (below.status != TerrainSample::Status::Ok) {
            // Clears what an earlier measurement may have left, so that no old value passes for a
            // current one.
            point.clearance.reset();
            notes.push_back(label + ": no clearance: " + describeMissingTerrain(below.status));
            continue;
        }
        point.clearance = point.place.height - below.height;
        // A point at 702.5 m over terrain at 690 m has 12.5 m and is noted for a minimum of 30 m;
        // exactly 30 m passes.
        if (*point.clearance < minClearanceMetres) {
            notes.push_back(label + ": clearance " + clearanceText(*point.clearance) + " m is below the minimum of " +
                            shortNumber(minClearanceMetres) + " m");
        }
    }
    return notes;
}

}  // namespace firepoint::tools
