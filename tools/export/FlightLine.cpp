/*
 * Describes the whole flight of a planned route as one line: its places and its attribute values.
 * The places are the stops of the flight path built from the route's mission request. The values
 * follow the caller's attribute list one for one; three are replaced by name and the others are
 * asked of the attribute itself.
 */
#include "export/FlightLine.h"

#include <stdexcept>
#include <string>

#include "flightpath/FlightPath.h"
#include "route/ReportedNumbers.h"
#include "route/RouteMission.h"

namespace firepoint::tools {
namespace {

text::AttributeValue stringValue(const std::string& text) {
    text::AttributeValue value;
    value.kind = text::AttributeValue::Kind::String;
    // Going through c_str() ends the text at its first NUL byte.
    value.string = text.c_str();
    return value;
}

// The least clearance of every leg the mission flies, when the terrain covers all of them.
std::optional<double> flightClearance(const PlannedRoute& route) {
    std::optional<double> least;
    for (const MeasuredLeg& leg : route.legs) {
        // One leg without a figure makes the whole unknown: legs of 40, 25 and none give nothing,
        // not 25, which would promise more than was measured.
        if (!leg.covered() || !leg.leastClearance) return std::nullopt;
        if (!least || *leg.leastClearance < *least) least = leg.leastClearance;
    }
    return least;
}

}  // namespace

std::vector<GeoPosition> flightLinePlaces(const PlannedRoute& route) {
    std::vector<GeoPosition> places;
    FlightPath path;
    try {
        path = flightPathOf(missionRequestFor(route));
    } catch (const std::invalid_argument&) {
        // Only std::invalid_argument counts as having no mission; other exceptions reach the
        // caller.
        return places;
    }
    places.reserve(path.stops.size());
    for (const FlightStop& stop : path.stops)
        places.push_back({stop.place.longitude, stop.place.latitude, stop.place.altitude});
    return places;
}

std::vector<text::AttributeValue> flightLineValues(const PlannedRoute& route,
                                                   const std::vector<RouteAttribute>& attributes) {
    std::vector<text::AttributeValue> values;
    values.reserve(attributes.size());
    for (const RouteAttribute& attribute : attributes) {
        const std::string& name = attribute.field.name;
        if (name == "name") {
            values.push_back(stringValue(route.missionName + " flight"));
        } else if (name == "kind") {
            values.push_back(stringValue("Flight"));
        } else if (name == "clearance") {
            const std::optional<double> clearance = flightClearance(route);
            // Pushed even when the clearance is unknown, so that later values keep their columns.
            text::AttributeValue value;
            if (clearance) {
                value.kind = text::AttributeValue::Kind::Real;
                value.real = reportedClearance(*clearance);
            }
            values.push_back(value);
        } else {
            values.push_back(attribute.ofLine(route));
        }
    }
    return values;
}

}  // namespace firepoint::tools
