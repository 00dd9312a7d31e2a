/*
 * Builds numbered test routes and their column values by arithmetic on the number, with no random
 * input and no mutable state, so the same number gives the same data to whichever writer asks for
 * it. Both functions pick texts and reals from two shared tables by remainder, and different
 * divisors decide which values stay null, so the gaps move from column to column. Values and
 * fields are matched by position: an entry moved in `kBatchFields` must move in `batchValues` too.
 */
#include "BatchRoutes.h"

#include <cmath>
#include <limits>
#include <string>

namespace firepoint::testing {
namespace {

using tools::ExtraField;
using tools::FlightLegKind;
using tools::MeasuredLeg;
using tools::PlannedRoute;
using tools::RoutePoint;
using vek::qor::qnt::Property;
using Kind = vek::qor::qnt::Property::Kind;

constexpr int kEmptyRoute = 7;
constexpr int kAntimeridianRoute = 9;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Texts a fire list can bring: quotes, NUL bytes, control bytes, UTF-8 and bytes that are not.
const std::vector<std::string> kTexts = {
    "plain",
    "say \"hi\" 'there'",
    std::string("cut\0off", 7),
    "bell\x01 tab\t new\nline",
    "nörd 火 🔥",
    "caf\xe9 \xff",
    "",
    "DROP TABLE waypoints; --",
};

// 0.1 + 0.2 needs 17 digits to read back exactly, -0.0 tests the sign, -5e-324 is the subnormal
// next to zero, and JSON has no number for the infinities or NaN.
const std::vector<double> kReals = {0.1 + 0.2, -0.0, 1e300, -5e-324, kInfinity, -kInfinity, std::nan(""), 149.9};

}  // namespace

// The `extern` declaration in the header gives this constant external linkage; without it a
// namespace-scope const would be invisible to the tests that link to it.
const std::vector<ExtraField> kBatchFields = {
    {"fireId", Kind::Integer64},    {"count", Kind::Integer}, {"frp", Kind::Real},
    {"flag", Kind::Boolean},        {"label", Kind::String},  {"terrain", Kind::Real},
    {"say \"what\"", Kind::String},
};

// Number 5, for example, gives 6, null, -infinity, null, "plain", "12.5", null. The label's step
// of 3 shares no factor with the 8 texts, so consecutive routes walk through the whole table.
std::vector<Property> batchValues(int number) {
    const auto n = static_cast<std::size_t>(number);
    return {Property(static_cast<GIntBig>(number % 5 == 3 ? -9000000000000000000LL : number + 1)),
            number % 4 == 1 ? Property() : Property(number * 1000 - 7000), Property(kReals[n % kReals.size()]),
            number % 3 == 2 ? Property() : Property(number % 2 == 0), Property(kTexts[(n * 3 + 1) % kTexts.size()]),
            // Written to a real field from text, as a column of numbers read as text is.
            Property(std::string("12.5")), number % 6 == 5 ? Property() : Property(kTexts[n % kTexts.size()])};
}

PlannedRoute batchRoute(int number, bool withOddRoutes) {
    PlannedRoute route;
    route.missionName = kTexts[static_cast<std::size_t>(number) % kTexts.size()];
    route.measuredAgainstTerrain = true;
    const int points = withOddRoutes && number == kEmptyRoute ? 0 : 11;
    // Over the antimeridian: points, legs and the whole flight on both sides of it.
    const double east = withOddRoutes && number == kAntimeridianRoute ? 179.9992 + 120.6 - 0.0013 * number : 0.0;
    // Longitudes in [-180, 180], as every route keeps them.
    const auto wrapped = [](double longitude) { return longitude > 180.0 ? longitude - 360.0 : longitude; };
    for (int i = 0; i < points; ++i) {
        // Eleven points to a route make `pick` differ for every point of the batch, so the nulls
        // and table entries below do not repeat in step with the route.
        const auto pick = static_cast<std::size_t>(number * 11 + i);
        RoutePoint point;
        point.index = i;
        point.name = kTexts[pick % kTexts.size()];
        point.kind = i % 2 ? "Actpoint" : "Waypoint";
        // Routes stand in a grid, 40 to a row. Odd route 9 starts at 179.9992: point 4 lies at
        // 179.99988, point 5 would lie at 180.00005 and is wrapped to -179.99995.
        point.place = {wrapped(-120.6 + east + 0.0013 * (number % 40) + 0.00017 * i),
                       38.7 + 0.0011 * (number / 40) + 0.00021 * i, 700.0 + number + 0.125 * i};
        if (pick % 3 != 0) point.motionType = pick % 2 ? 128 : 32;
        if (pick % 4 != 1) point.orbitRadius = kReals[pick % kReals.size()];
        // Starts at -40000000000 for pick 0, far outside 32 bits, so a column narrowed to int
        // shows.
        if (pick % 5 != 2) point.orbitTime = static_cast<long long>(pick) * 1000003LL - 40000000000LL;
        if (pick % 3 != 1) point.photoType = kTexts[(pick + 5) % kTexts.size()];
        if (pick % 6 != 3) point.clearance = kReals[(pick + 3) % kReals.size()];
        if (pick % 7 != 4) point.arrivalSeconds = 61.5 * i;
        route.points.push_back(point);
    }
    // The whole flight from an origin beside the route and back to it, some with level transits.
    route.origin = {-120.602 + east + 0.0013 * (number % 40), 38.699 + 0.0011 * (number / 40), 650.0 + number};
    route.fire = {wrapped(route.origin.longitude + 0.0009), route.origin.latitude + 0.001, 600.0};
    route.destination = route.origin;
    if (number % 5 == 1) route.transitAltitude = 760.0 + number;
    if (number % 3 != 1) route.flightSeconds = 1234.5 + number;
    for (int i = 0; i < (number % 4 == 2 ? 0 : 13); ++i) {
        MeasuredLeg leg;
        leg.kind = i == 0 ? FlightLegKind::Transit : FlightLegKind::Route;
        leg.role = i == 0 ? "transit" : kTexts[static_cast<std::size_t>(i) % kTexts.size()];
        leg.from = "p" + std::to_string(i);
        leg.to = "p" + std::to_string(i + 1);
        leg.start = {wrapped(-120.6 + east + 0.0013 * (number % 40) + 0.0002 * i), 38.7 + 0.0011 * (number / 40),
                     700.0 + i};
        leg.end = {wrapped(leg.start.longitude + 0.0003), leg.start.latitude - 0.0001 * i, 710.0};
        leg.lengthMetres = 25.0 * i;
        // Legs 3, 7 and 11 keep no clearance, and the three values are left out together.
        if (i % 4 != 3) {
            leg.leastClearance = kReals[static_cast<std::size_t>(number + i) % kReals.size()];
            leg.leastAtMetres = 3.5 * i;
            leg.terrainAtLeast = 650.25 + i;
        }
        leg.uncoveredMetres = i % 5 == 0 ? 12.0 : 0.0;
        route.legs.push_back(leg);
    }
    return route;
}

}  // namespace firepoint::testing
