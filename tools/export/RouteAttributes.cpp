/*
 * Turns a planned route and its legs into the values that a route file stores. Each table entry
 * pairs a field with plain function pointers, and the functions pass what they read from the route
 * through the `valueOf` overloads, which settle the value's kind and whether it is null. The order
 * of the entries is the order of the fields, and callers loop over the tables instead of naming
 * each attribute.
 */
#include "export/RouteAttributes.h"

#include <cmath>

#include "route/ReportedNumbers.h"
#include "vek/qor/msn/FirepointDriver.h"

namespace firepoint::tools {
namespace {

namespace msn = vek::qor::msn;
using Kind = vek::qor::qnt::Property::Kind;
using text::AttributeValue;

// Counts are cast to long long by their callers: a std::size_t converts equally well to long long
// and to double, so the call would be ambiguous without the cast.
AttributeValue valueOf(long long integer) {
    AttributeValue value;
    value.kind = AttributeValue::Kind::Integer;
    value.integer = integer;
    return value;
}

AttributeValue valueOf(double real) {
    AttributeValue value;
    // A clearance or a time that came out NaN or infinite is unknown: null, never "nan".
    value.kind = std::isfinite(real) ? AttributeValue::Kind::Real : AttributeValue::Kind::Null;
    // Set even when the kind is Null, so `real` may hold NaN here: look at the kind first.
    value.real = real;
    return value;
}

// Up to the first NUL byte, as OGR keeps strings.
AttributeValue valueOf(const std::string& string) {
    AttributeValue value;
    value.kind = AttributeValue::Kind::String;
    value.string = string.c_str();
    return value;
}

// The overloads for plain values must stay above this template. Its inner call looks up long long,
// double and std::string arguments only among what is declared before it.
template <typename Value>
AttributeValue valueOf(const std::optional<Value>& value) {
    return value ? valueOf(*value) : AttributeValue();
}

// An empty value stays empty and `figure` is not called for it; a NaN does reach `figure`, and
// `valueOf` makes a result that is not finite null.
std::optional<double> reported(const std::optional<double>& value, double (*figure)(double)) {
    return value ? std::optional<double>(figure(*value)) : std::nullopt;
}

// Writers call an entry's functions without checking for a null pointer, so a side without a value
// still needs a function.
AttributeValue noPointValue(const RoutePoint&) {
    return {};
}

AttributeValue noLineValue(const PlannedRoute&) {
    return {};
}

std::vector<RouteAttribute> attributeTable(bool withClearance) {
    std::vector<RouteAttribute> table = {
        {{"index", Kind::Integer64},
         [](const RoutePoint& point) { return valueOf(static_cast<long long>(point.index)); },
         noLineValue},
        {{"name", Kind::String},
         [](const RoutePoint& point) { return valueOf(point.name); },
         [](const PlannedRoute& route) { return valueOf(route.missionName + " route"); }},
        {{"kind", Kind::String},
         [](const RoutePoint& point) { return valueOf(point.kind); },
         [](const PlannedRoute&) { return valueOf(std::string("Route")); }},
        {{msn::kMotionTypeKey, Kind::Integer64},
         [](const RoutePoint& point) { return valueOf(point.motionType); },
         noLineValue},
        {{msn::kOrbitRadiusKey, Kind::Real},
         [](const RoutePoint& point) { return valueOf(point.orbitRadius); },
         noLineValue},
        {{msn::kOrbitTimeKey, Kind::Integer64},
         [](const RoutePoint& point) { return valueOf(point.orbitTime); },
         noLineValue},
        {{msn::kPhotoTypeKey, Kind::String},
         [](const RoutePoint& point) { return valueOf(point.photoType); },
         noLineValue},
        {{"arrivalTime", Kind::Real},
         [](const RoutePoint& point) { return valueOf(reported(point.arrivalSeconds, reportedSeconds)); },
         noLineValue},
        {{"flightTime", Kind::Real},
         noPointValue,
         [](const PlannedRoute& route) { return valueOf(reported(route.flightSeconds, reportedSeconds)); },
         true},
    };
    // Added last, so the other nine attributes keep the same positions, 0 to 8, in both tables.
    if (withClearance) {
        table.push_back({{"clearance", Kind::Real},
                         [](const RoutePoint& point) { return valueOf(reported(point.clearance, reportedClearance)); },
                         [](const PlannedRoute& route) {
                             return valueOf(reported(routeLineClearance(route), reportedClearance));
                         }});
    }
    return table;
}

// A value of the leg's least clearance, null where it has none.
template <typename Value>
AttributeValue ofLeastClearance(const MeasuredLeg& leg, Value value) {
    // The caller's argument is worked out before this test, so a terrain height is converted even
    // for a leg without a least clearance, then dropped.
    return leg.leastClearance ? valueOf(value) : AttributeValue();
}

}  // namespace

const std::vector<LegAttribute>& legAttributes() {
    // The route writer passes its loop index as `number`, so a route's first leg is 0.
    static const std::vector<LegAttribute> table = {
        {{"leg", Kind::Integer64},
         [](const MeasuredLeg&, std::size_t number) { return valueOf(static_cast<long long>(number)); }},
        {{"kind", Kind::String}, [](const MeasuredLeg& leg, std::size_t) { return valueOf(leg.role); }},
        {{"fromPoint", Kind::String}, [](const MeasuredLeg& leg, std::size_t) { return valueOf(leg.from); }},
        {{"toPoint", Kind::String}, [](const MeasuredLeg& leg, std::size_t) { return valueOf(leg.to); }},
        {{"length", Kind::Real}, [](const MeasuredLeg& leg, std::size_t) { return valueOf(leg.lengthMetres); }},
        {{"clearance", Kind::Real},
         [](const MeasuredLeg& leg, std::size_t) { return valueOf(reported(leg.leastClearance, reportedClearance)); }},
        {{"clearanceAt", Kind::Real},
         [](const MeasuredLeg& leg, std::size_t) { return ofLeastClearance(leg, leg.leastAtMetres); }},
        {{"terrain", Kind::Real},
         [](const MeasuredLeg& leg, std::size_t) { return ofLeastClearance(leg, reportedMetres(leg.terrainAtLeast)); }},
        {{"noTerrain", Kind::Real}, [](const MeasuredLeg& leg, std::size_t) { return valueOf(leg.uncoveredMetres); }},
    };
    return table;
}

const std::vector<RouteAttribute>& routeAttributes(bool withClearance) {
    // The first call builds both tables, whichever it asks for. They last until the program ends,
    // so a writer may keep the reference.
    static const std::vector<RouteAttribute> without = attributeTable(false);
    static const std::vector<RouteAttribute> with = attributeTable(true);
    return withClearance ? with : without;
}

}  // namespace firepoint::tools
