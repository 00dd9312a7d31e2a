#pragma once

#include <optional>
#include <string>

#include "PlannedRoute.h"

namespace firepoint::tools {

/// The vector formats a route is exported to, chosen by the file's extension.
enum class RouteFormat {
    GeoJson,     // .geojson, .json: RFC 7946, one collection of the points and the line
    Kml,         // .kml: a "waypoints" folder and a "route" folder
    Gpx,         // .gpx: waypoints and one route; the attributes as extensions
    GeoPackage,  // .gpkg: a "waypoints" table and a "route" table
    MavlinkPlan,       // .plan: a MAVLink ground station's JSON plan file
    MavlinkWaypoints,  // .waypoints: the MAVLink plain-text waypoint list (QGC WPL 110)
};

/// The format for `path`'s extension (any letter case), or none for an unknown one.
std::optional<RouteFormat> routeFormatForPath(const std::string& path);

/// The extensions `routeFormatForPath` knows, for messages: ".geojson, .json, ...".
std::string knownRouteExtensions();

/// Writes `route` in `format` to `gdalPath`. The MAVLink formats are written as a mission to fly
/// (see MavlinkExport.h); the others (a file name, or for the vector formats a GDAL virtual file
/// such as "/vsistdout/"): the points carry index, name, kind, motionType, orbitRadius, orbitTime and
/// photoType (null where the planner set none) with longitude, latitude and height as their
/// coordinates; the line runs through the points in order. Throws `std::runtime_error` with
/// GDAL's reason when the format refuses the data or the file.
void writeRoute(const PlannedRoute& route, RouteFormat format, const std::string& gdalPath);

}  // namespace firepoint::tools
