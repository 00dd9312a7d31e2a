/*
 * Prints a planned route as a text table, one row a point, followed by its entry, direction and
 * length. The `orDash` overloads turn optional values into text, with "-" for an absent one.
 */
#include "RouteTable.h"

#include <string>

namespace firepoint::tools {
namespace {

std::string orDash(const std::optional<long long>& value) { return value ? std::to_string(*value) : "-"; }

std::string orDash(const std::optional<double>& value) {
    if (!value) return "-";
    char buffer[32];
    // Six significant digits without trailing zeros: 120.0 gives "120" and 12.5 gives "12.5".
    std::snprintf(buffer, sizeof buffer, "%g", *value);
    return buffer;
}

std::string orDash(const std::optional<std::string>& value) { return value ? *value : "-"; }

}  // namespace

void printRouteTable(const PlannedRoute& route, std::FILE* stream) {
    std::fprintf(stream, "%-5s  %-14s  %-8s  %12s  %11s  %8s  %10s  %11s  %9s  %s\n", "index", "name", "kind",
                 "longitude", "latitude", "height", "motionType", "orbitRadius", "orbitTime", "photoType");
    for (const RoutePoint& point : route.points) {
        // The widths repeat those of the heading and must change with them. They are minimums: a
        // name longer than 14 characters is printed whole and pushes its row to the right.
        std::fprintf(stream, "%-5d  %-14s  %-8s  %12.7f  %11.7f  %8.2f  %10s  %11s  %9s  %s\n", point.index,
                     point.name.c_str(), point.kind.c_str(), point.place.longitude, point.place.latitude,
                     point.place.height, orDash(point.motionType).c_str(), orDash(point.orbitRadius).c_str(),
                     orDash(point.orbitTime).c_str(), orDash(point.photoType).c_str());
    }
    std::fprintf(stream, "entry: %s\n", route.entry.empty() ? "-" : route.entry.c_str());
    std::fprintf(stream, "direction: %s\n", route.direction.c_str());
    std::fprintf(stream, "length: %.1f m (origin, %zu points, destination)\n", route.lengthMetres,
                 route.points.size());
}

}  // namespace firepoint::tools
