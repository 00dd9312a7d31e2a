// The SVG preview's geometry: places in metres around the fire, and where they land on the page.

#include <gtest/gtest.h>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/Math.hpp>

#include <algorithm>
#include <cmath>
#include <string>

#include "preview/svg/LocalProjection.h"
#include "preview/svg/PageLayout.h"
#include "preview/svg/PreviewFrame.h"
#include "route/PlannedRoute.h"

namespace firepoint::tools::svg {
namespace {

using GeographicLib::Geodesic;
using GeographicLib::Math;

GeoPosition along(const GeoPosition& from, double azimuth, double metres) {
    double latitude = 0.0, longitude = 0.0;
    Geodesic::WGS84().Direct(from.latitude, from.longitude, azimuth, metres, latitude, longitude);
    return GeoPosition{longitude, latitude, from.height};
}

// A fire-point route's shape: pre-point, the point over the fire, eight loop points and the
// closing point, `radius` metres around the fire.
PlannedRoute loopAround(const GeoPosition& fire, double radius) {
    PlannedRoute route{};
    route.fire = fire;
    route.points.push_back(RoutePoint{0, "pre", "Waypoint", along(fire, 200.0, 50.0), {}, {}, {}, {}, {}, {}});
    route.points.push_back(RoutePoint{1, "over", "Actpoint", fire, {}, {}, {}, {}, {}, {}});
    for (int i = 0; i <= 8; ++i) {
        route.points.push_back(
            RoutePoint{2 + i, "loop", "Waypoint", along(fire, 20.0 + 45.0 * (i % 8), radius), {}, {}, {}, {}, {}, {}});
    }
    return route;
}

TEST(LocalProjection, AgreesWithTheGeodesicsAroundTheFire) {
    struct Case {
        const char* name;
        GeoPosition fire;
    };
    const Case cases[] = {
        {"equator", {10.0, 0.0, 0.0}},
        {"mid-latitude", {-120.5, 38.9, 0.0}},
        // Where the radii of the meridian and of the parallel differ most.
        {"high latitude", {20.0, 70.0, 0.0}},
        {"east of the antimeridian", {-179.9995, -45.0, 0.0}},
        {"west of the antimeridian", {179.9995, 65.0, 0.0}},
    };
    constexpr double kDistance = 300.0;  // a loop's radius (metres)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LocalProjection projection(c.fire);
        for (double azimuth = 0.0; azimuth < 360.0; azimuth += 45.0) {
            SCOPED_TRACE("azimuth " + std::to_string(azimuth));
            const LocalMetres m = projection.metres(along(c.fire, azimuth, kDistance));
            // A few centimetres at most, well under a pixel at any scale of the preview.
            EXPECT_NEAR(std::hypot(m.east, m.north), kDistance, 0.05);
            EXPECT_NEAR(Math::AngDiff(azimuth, std::atan2(m.east, m.north) / Math::degree()), 0.0, 0.01);
        }
        const LocalMetres atFire = projection.metres(c.fire);
        EXPECT_EQ(atFire.east, 0.0);
        EXPECT_EQ(atFire.north, 0.0);
    }
}

TEST(PreviewFrame, HoldsTheRouteAndPutsFarPlacesOnTheEdgeTowardsThem) {
    const GeoPosition fire{-120.5, 38.9, 900.0};
    const PlannedRoute route = loopAround(fire, 250.0);
    const PreviewFrame frame(route);
    const auto insidePlot = [](Pixel p) {
        return p.x > kPlotLeft && p.x < kPlotRight && p.y > kPlotTop && p.y < kPlotBottom;
    };
    EXPECT_TRUE(insidePlot(frame.fire()));
    for (const RoutePoint& point : route.points) EXPECT_TRUE(insidePlot(frame.pixel(point.place))) << point.index;
    // North up: a loop point due north of the fire is straight above it.
    const Pixel north = frame.pixel(along(fire, 0.0, 250.0));
    EXPECT_NEAR(north.x, frame.fire().x, 1e-9);
    EXPECT_NEAR(frame.fire().y - north.y, 250.0 * frame.scale(), 0.05 * frame.scale());

    const double left = kPlotLeft + kEdgeInset, right = kPlotRight - kEdgeInset;
    const double top = kPlotTop + kEdgeInset, bottom = kPlotBottom - kEdgeInset;
    for (double azimuth = 0.0; azimuth < 360.0; azimuth += 30.0) {
        SCOPED_TRACE("azimuth " + std::to_string(azimuth));
        const GeoPosition near = along(fire, azimuth, 100.0);
        const FramePlace nearDrawn = frame.placeOrEdge(near);
        EXPECT_TRUE(nearDrawn.inside);
        EXPECT_EQ(nearDrawn.at.x, frame.pixel(near).x);
        EXPECT_EQ(nearDrawn.at.y, frame.pixel(near).y);

        const GeoPosition far = along(fire, azimuth, 40000.0);
        const FramePlace farDrawn = frame.placeOrEdge(far);
        ASSERT_FALSE(farDrawn.inside);
        const Pixel at = farDrawn.at;
        EXPECT_GE(at.x, left - 1e-9);
        EXPECT_LE(at.x, right + 1e-9);
        EXPECT_GE(at.y, top - 1e-9);
        EXPECT_LE(at.y, bottom + 1e-9);
        const double fromEdge =
            std::min({std::abs(at.x - left), std::abs(at.x - right), std::abs(at.y - top), std::abs(at.y - bottom)});
        EXPECT_LT(fromEdge, 1e-9);
        // On the ray from the fire towards the place's own pixel.
        const Pixel towards = frame.pixel(far);
        const double ax = at.x - frame.fire().x, ay = at.y - frame.fire().y;
        const double tx = towards.x - frame.fire().x, ty = towards.y - frame.fire().y;
        EXPECT_NEAR((ax * ty - ay * tx) / (std::hypot(ax, ay) * std::hypot(tx, ty)), 0.0, 1e-12);
        EXPECT_GT(ax * tx + ay * ty, 0.0);
    }
}

TEST(PreviewFrame, GridLinesLieWholeStepsFromTheFireAcrossThePlot) {
    struct Case {
        const char* name;
        double radius;  // metres
    };
    const Case cases[] = {{"tight loop", 40.0}, {"loop", 250.0}, {"wide loop", 3000.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PreviewFrame frame(loopAround(GeoPosition{20.0, 70.0, 0.0}, c.radius));
        const double step = frame.gridStep();
        const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
        EXPECT_TRUE(mantissa == 1.0 || mantissa == 2.0 || mantissa == 5.0) << step;
        const double stepPixels = step * frame.scale();
        // A step of at most a fifth of the plot's width: five lines across it at least, and as
        // many along its height as that spacing fits.
        const auto check = [&](const std::vector<double>& lines, double fire, double low, double high) {
            EXPECT_GE(static_cast<double>(lines.size()), std::floor((high - low) / (kPlotWidth / 5.0)));
            for (const double line : lines) {
                EXPECT_GE(line, low - 1e-6);
                EXPECT_LE(line, high + 1e-6);
                const double steps = (line - fire) / stepPixels;
                EXPECT_NEAR(steps, std::round(steps), 1e-9) << line;
            }
        };
        check(frame.gridColumns(), frame.fire().x, kPlotLeft, kPlotRight);
        check(frame.gridRows(), frame.fire().y, kPlotTop, kPlotBottom);
    }
}

}  // namespace
}  // namespace firepoint::tools::svg
