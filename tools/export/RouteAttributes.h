#pragma once

#include <cstddef>
#include <vector>

#include "export/RouteExport.h"
#include "export/text/AttributeValue.h"
#include "route/PlannedRoute.h"

namespace firepoint::tools {

/// One attribute that every point and every line of a route file carries: its name and kind
/// (`Integer`, `Integer64`, `Real` or `String`) and where its value comes from, for a point and
/// for the route line. Every writer loops over the one table of these, so that an attribute is
/// added in one place.
struct RouteAttribute {
    ExtraField field;
    text::AttributeValue (*ofPoint)(const RoutePoint& point);
    text::AttributeValue (*ofLine)(const PlannedRoute& route);
    /// Whether a table of points alone (CSV), which has no line, gives every row the line's
    /// value in place of the point's: the route's flight time.
    bool rowsTakeLineValue = false;
};

/// The route's attributes in the order every file holds them: "index", "name", "kind",
/// "motionType", "orbitRadius", "orbitTime", "photoType", "arrivalTime" (seconds from the
/// take-off to the point), "flightTime" (seconds from the take-off to the landing, on the line),
/// then with `withClearance` "clearance" (a point's height above the terrain, the line's least
/// clearance of its legs, `routeLineClearance`). A value the route does not have is null.
const std::vector<RouteAttribute>& routeAttributes(bool withClearance);

/// One attribute of every leg in a table of the legs as flown (a GeoPackage's "legs"): its name
/// and kind and its value for the leg that is `number`th in flight order.
struct LegAttribute {
    ExtraField field;
    text::AttributeValue (*ofLeg)(const MeasuredLeg& leg, std::size_t number);
};

/// The legs' attributes in the order their table holds them: "leg" (its number in flight order),
/// "kind", "fromPoint", "toPoint", "length" (metres along the ground), "clearance" (the least),
/// "clearanceAt" (metres along the leg), "terrain" (the terrain's height there), "noTerrain"
/// (metres of the leg without terrain heights); the three of the least clearance null where no
/// sample has a terrain height. Every writer of legs and the check of a legs table loop over it.
const std::vector<LegAttribute>& legAttributes();

}  // namespace firepoint::tools
