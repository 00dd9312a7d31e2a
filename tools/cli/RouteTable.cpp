/*
 * Prints a planned route as fixed-width text: one row per point, then summary lines, then a second
 * table when the route carries legs. printRouteTable is the entry point and leaves the legs to
 * printLegs. Optional values pass through small helpers that turn an empty one into "-", so each
 * row keeps its columns. Headers and rows share widths only because their format strings agree, so
 * a changed width has to be changed in both.
 */
#include "cli/RouteTable.h"

#include <algorithm>
#include <string>

#include "flight/FlightTime.h"

namespace firepoint::tools {
namespace {

std::string orDash(const std::optional<long long>& value) {
    return value ? std::to_string(*value) : "-";
}

// "%g" keeps six significant digits and drops trailing zeros: 12.50 prints as "12.5", 1234567 as
// "1.23457e+06". The longest such text is well within the buffer.
std::string orDash(const std::optional<double>& value) {
    if (!value) return "-";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", *value);
    return buffer;
}

std::string orDash(const std::optional<std::string>& value) {
    return value ? *value : "-";
}

std::string clearanceOrDash(const std::optional<double>& clearance) {
    return clearance ? clearanceText(*clearance) : "-";
}

// `pattern` must hold exactly one conversion, and one that takes a double. A text beyond 47
// characters is cut to fit the buffer.
std::string number(const char* pattern, double value) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// Metres of the leg without terrain heights; "all" for a straight-up leg, which is one place.
std::string uncoveredText(const MeasuredLeg& leg) {
    if (leg.covered()) return "-";
    // Asked only after covered(), so a vertical leg that has its terrain height shows "-" and not
    // "all".
    if (isVertical(leg.kind)) return "all";
    return number("%.1f", leg.uncoveredMetres);
}

void printLegs(const PlannedRoute& route, std::FILE* stream) {
    std::fputs(
        "legs as flown (clearance: the least height above the terrain along the leg, where it has heights; "
        "at: metres along the leg)\n",
        stream);
    // A winged aircraft's "landing approach" and "approach point" are wider than the others.
    int kindWidth = 8;
    int stopWidth = 14;
    // Both widths are settled over every leg before the header is printed. The role "landing
    // approach" has 16 characters, so it widens the kind column from 8 to 16. The casts are needed
    // because "%-*s" takes its width as an int.
    for (const MeasuredLeg& leg : route.legs) {
        kindWidth = std::max(kindWidth, static_cast<int>(leg.role.size()));
        stopWidth = std::max({stopWidth, static_cast<int>(leg.from.size()), static_cast<int>(leg.to.size())});
    }
    std::fprintf(stream, "%-3s  %-*s  %-*s  %-*s  %9s  %9s  %9s  %12s  %11s  %8s  %8s  %s\n", "leg", kindWidth, "kind",
                 stopWidth, "from", stopWidth, "to", "length", "clearance", "at", "longitude", "latitude", "height",
                 "terrain", "no terrain");
    for (std::size_t i = 0; i < route.legs.size(); ++i) {
        const MeasuredLeg& leg = route.legs[i];
        std::fprintf(stream, "%-3zu  %-*s  %-*s  %-*s  %9.1f  ", i, kindWidth, leg.role.c_str(), stopWidth,
                     leg.from.c_str(), stopWidth, leg.to.c_str(), leg.lengthMetres);
        // The six cells from clearance to terrain are filled or dashed together, since they all
        // describe the one point of least clearance.
        if (leg.leastClearance) {
            std::fprintf(stream, "%9s  %9.1f  %12.7f  %11.7f  %8s  %8s  ", clearanceText(*leg.leastClearance).c_str(),
                         leg.leastAtMetres, leg.leastAt.longitude, leg.leastAt.latitude,
                         heightText(leg.leastAt.height).c_str(), heightText(leg.terrainAtLeast).c_str());
        } else {
            // The widths repeat those of the branch above, which keeps the last column in place.
            std::fprintf(stream, "%9s  %9s  %12s  %11s  %8s  %8s  ", "-", "-", "-", "-", "-", "-");
        }
        std::fprintf(stream, "%s\n", uncoveredText(leg).c_str());
    }
    if (route.liftMetres > 0.0) {
        std::fprintf(stream, "route lifted: %s m above the planned height, to clear the terrain (--raise-loop)\n",
                     heightText(route.liftMetres).c_str());
    }
    if (route.transitAltitude)
        std::fprintf(stream, "transit flown level: at %s m or higher\n", heightText(*route.transitAltitude).c_str());
    if (route.arrivalAltitude)
        std::fprintf(stream, "arrival flown level: at %s m or higher\n", heightText(*route.arrivalAltitude).c_str());
}

}  // namespace

void printRouteTable(const PlannedRoute& route, std::FILE* stream) {
    // The clearance column comes last, so that the other columns stay where scripts expect them.
    const bool clearance = route.measuredAgainstTerrain;
    // The header line is left open here; the next call ends it with or without the clearance
    // column.
    std::fprintf(stream, "%-5s  %-14s  %-8s  %12s  %11s  %8s  %10s  %11s  %9s  ", "index", "name", "kind", "longitude",
                 "latitude", "height", "motionType", "orbitRadius", "orbitTime");
    std::fputs(clearance ? "photoType  clearance\n" : "photoType\n", stream);
    for (const RoutePoint& point : route.points) {
        std::fprintf(stream, "%-5d  %-14s  %-8s  %12.7f  %11.7f  %8.2f  %10s  %11s  %9s  ", point.index,
                     point.name.c_str(), point.kind.c_str(), point.place.longitude, point.place.latitude,
                     point.place.height, orDash(point.motionType).c_str(), orDash(point.orbitRadius).c_str(),
                     orDash(point.orbitTime).c_str());
        // photoType is padded only when another column follows it, so a row without clearance ends
        // at its text.
        if (clearance) {
            std::fprintf(stream, "%-9s  %9s\n", orDash(point.photoType).c_str(),
                         clearanceOrDash(point.clearance).c_str());
        } else {
            std::fprintf(stream, "%s\n", orDash(point.photoType).c_str());
        }
    }
    std::fprintf(stream, "entry: %s\n", route.entry.empty() ? "-" : route.entry.c_str());
    std::fprintf(stream, "direction: %s\n", route.direction.c_str());
    // `route.lengths` has to be filled before this call: its value is taken without a test.
    std::fprintf(stream, "length: %.1f m (origin, %zu points, destination)\n", route.lengths.value().flightMetres,
                 route.points.size());
    if (route.flightSeconds) {
        // The speed it is timed at: the cruise, at most what the vehicle flies.
        char wind[96] = "";
        // In still air `wind` stays an empty string, and the "%s" below adds nothing to the line.
        if (route.wind.blows()) {
            std::snprintf(wind, sizeof wind, " in a wind of %g m/s from %g degrees", route.wind.speed,
                          route.wind.fromDegrees);
        }
        // The share is holding time over the whole flight: 300 s held of 1200 s prints as "25 %".
        std::fprintf(stream,
                     "flight time: %s (%.0f s from take-off to landing at %g m/s%s), of it holding %.0f s (%.0f %%)\n",
                     durationText(*route.flightSeconds).c_str(), *route.flightSeconds, heldCruise(route.speeds), wind,
                     route.holdSeconds, 100.0 * route.holdSeconds / *route.flightSeconds);
    }
    // The lift and the level transit or arrival are printed by printLegs too, so a route without
    // legs shows none of these lines.
    if (!route.legs.empty()) printLegs(route, stream);
}

}  // namespace firepoint::tools
