// What the terrain makes of a route: a route lifted clear of the terrain stays within the height
// limit, or is refused.
#include <gtest/gtest.h>

#include <string>

#include "TestRaster.h"
#include "planning/TerrainSafety.h"
#include "terrain/TerrainModel.h"

namespace firepoint::tools {
namespace {

// Three route points over a plateau, the mission's origin and destination beside them.
PlannedRoute routeAt(double height, double fireHeight) {
    PlannedRoute route;
    route.fire = GeoPosition{-120.6532, 38.7241, fireHeight};
    route.origin = GeoPosition{-120.6600, 38.7200, fireHeight};
    route.destination = route.origin;
    const char* names[] = {"preCor", "fireCor", "topCor"};
    const double longitudes[] = {-120.6540, -120.6532, -120.6528};
    for (int i = 0; i < 3; ++i) {
        RoutePoint point{};
        point.index = i;
        point.name = names[i];
        point.kind = "Waypoint";
        point.place = GeoPosition{longitudes[i], 38.7241, height};
        route.points.push_back(point);
    }
    route.direction = "clockwise";
    return route;
}

// With terrain at most 9 000 m and the command line's minimum at most 10 000 m no lift passes
// 20 000 m; a caller asking for more clearance than that gets a refusal, not a route in the
// stratosphere.
TEST(TerrainSafety, ALiftAboveTheHeightLimitIsRefused) {
    const std::string dem = "/vsimem/terrain-safety-plateau.tif";
    firepoint::testing::writeTestRaster(dem, 4326, -120.70, 38.75, 0.001, 80, 60, [](int, int) { return 8000.0; });
    const TerrainModel terrain(dem);
    struct Case {
        double minimum;
        bool planned;
        double height;  // of the route afterwards
    };
    const Case cases[] = {
        {10000.0, true, 18000.0},  // lifted by 9 000 m, within the limit
        {15000.0, false, 9000.0},  // would be 23 000 m: refused, the heights as planned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimum);
        PlannedRoute route = routeAt(9000.0, 8000.0);
        TerrainRules rules;
        rules.minClearanceMetres = c.minimum;
        rules.raiseLoop = true;
        const TerrainVerdict verdict = makeRouteTerrainSafe(route, terrain, rules);
        EXPECT_EQ(verdict.safe(), c.planned) << verdict.refusal;
        for (const RoutePoint& point : route.points) EXPECT_NEAR(point.place.height, c.height, 1e-6);
        if (!c.planned) {
            EXPECT_NE(verdict.refusal.find("above the height limit of 20000 m"), std::string::npos) << verdict.refusal;
            EXPECT_EQ(route.liftMetres, 0.0);
        }
    }
}

}  // namespace
}  // namespace firepoint::tools
