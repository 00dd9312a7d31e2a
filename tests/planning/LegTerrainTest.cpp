// How the legs of a flight are sampled over the terrain: often enough for every cell in any
// reference system, on the crest of a ridge that lies between two samples, straight-up legs at
// the end that counts.
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "TestRaster.h"
#include "flightpath/FlightPath.h"
#include "planning/LegTerrain.h"
#include "terrain/TerrainModel.h"

namespace firepoint::tools {
namespace {

// An in-memory GeoTIFF: `columns` x `rows` cells of `cell` units from (`west`, `north`).
std::string writeRaster(const std::string& name, int epsg, double west, double north, double cell, int columns,
                        int rows, const std::function<double(int, int)>& height) {
    const std::string path = "/vsimem/leg-terrain-" + name + ".tif";
    firepoint::testing::writeTestRaster(path, epsg, west, north, cell, columns, rows, height);
    return path;
}

// A flight from `home` over one route point to `destination`, all at `altitude` but the ground.
FlightPath flightOver(const MissionPlace& home, const MissionPlace& point, double relativeHeight) {
    MissionRequest request;
    request.home = home;
    request.destination = home;
    request.fire = point;
    MissionPoint only;
    only.place = point;
    only.name = "over";
    request.route = {only};
    request.relativeHeight = relativeHeight;
    return flightPathOf(request);
}

// 0.001-degree cells from (-120.70, 38.75), and in UTM zone 10 30 m cells: two legs each, one
// along the rows and one across them at a slant.
TEST(LegTerrain, SamplesEveryLegAtLeastTwicePerCellOnTheGround) {
    struct Case {
        const char* what;
        int epsg;
        double west;
        double north;
        double cell;
        double groundCell;  // metres, the shorter side on the ground
    };
    const Case cases[] = {
        // At 38.7 degrees a 0.001-degree cell is 86.9 m east-west, 111 m north-south.
        {"degrees", 4326, -120.70, 38.75, 0.001, 86.9},
        {"UTM metres", 32610, 500000.0, 4290000.0, 30.0, 30.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TerrainModel terrain(
            writeRaster(c.what, c.epsg, c.west, c.north, c.cell, 200, 200, [](int, int) { return 100.0; }));
        // The ends a fifth and three fifths into the raster, in its own system.
        OGRSpatialReference srs;
        srs.importFromEPSG(c.epsg);
        srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        OGRSpatialReference wgs84;
        wgs84.SetWellKnownGeogCS("WGS84");
        wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        OGRCoordinateTransformation* toWgs84 = OGRCreateCoordinateTransformation(&srs, &wgs84);
        ASSERT_NE(toWgs84, nullptr);
        double x[2] = {c.west + 40 * c.cell, c.west + 120 * c.cell};
        double y[2] = {c.north - 150 * c.cell, c.north - 60 * c.cell};
        ASSERT_TRUE(toWgs84->Transform(2, x, y));
        OGRCoordinateTransformation::DestroyCT(toWgs84);
        const MissionPlace home{y[0], x[0], 100.0};
        const MissionPlace point{y[1], x[1], 250.0};
        const FlightPath path = flightOver(home, point, 150.0);
        const std::vector<MeasuredLeg> legs = measureFlight(path, terrain);
        ASSERT_EQ(legs.size(), path.legs.size());
        std::size_t horizontal = 0;
        for (const MeasuredLeg& leg : legs) {
            SCOPED_TRACE(leg.role);
            if (isVertical(leg.kind)) {
                EXPECT_EQ(leg.samples, 1u);
                continue;
            }
            ++horizontal;
            double length = 0.0;
            GeographicLib::Geodesic::WGS84().Inverse(leg.start.latitude, leg.start.longitude, leg.end.latitude,
                                                     leg.end.longitude, length);
            EXPECT_NEAR(leg.lengthMetres, length, 1e-6);
            EXPECT_GE(static_cast<double>(leg.samples), 2.0 * length / c.groundCell) << leg.samples;
            ASSERT_TRUE(leg.leastClearance);
            EXPECT_TRUE(leg.covered());
            EXPECT_EQ(leg.highestTerrain, 100.0);
        }
        EXPECT_EQ(horizontal, 2u);
    }
}

// A leg along a raster row moves along the columns alone, one across the rows along the rows
// alone: either way at least two samples to a cell, not one per centre line it crosses.
TEST(LegTerrain, SamplesALegAlongARowOrAColumnAtLeastTwicePerCell) {
    const double west = -120.70;
    const double north = 38.75;
    const double cell = 0.001;
    const TerrainModel terrain(writeRaster("rows", 4326, west, north, cell, 200, 200, [](int, int) { return 100.0; }));
    const double rowCentre = north - 100.5 * cell;
    const double columnCentre = west + 100.5 * cell;
    struct Case {
        const char* what;
        MissionPlace home;
        MissionPlace point;
        double groundCell;  // metres along the leg
    };
    const Case cases[] = {
        // At 38.65 degrees a 0.001-degree cell is 86.9 m east-west, 111 m north-south.
        {"along a row", {rowCentre, west + 30 * cell, 100.0}, {rowCentre, west + 170 * cell, 250.0}, 86.9},
        {"along a column", {north - 30 * cell, columnCentre, 100.0}, {north - 170 * cell, columnCentre, 250.0}, 111.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<MeasuredLeg> legs = measureFlight(flightOver(c.home, c.point, 150.0), terrain);
        std::size_t horizontal = 0;
        for (const MeasuredLeg& leg : legs) {
            if (isVertical(leg.kind)) continue;
            SCOPED_TRACE(leg.role);
            ++horizontal;
            EXPECT_GE(static_cast<double>(leg.samples), 2.0 * leg.lengthMetres / c.groundCell) << leg.samples;
            EXPECT_TRUE(leg.covered());
        }
        EXPECT_EQ(horizontal, 2u);
    }
}

// One row of 900 m cells in a 100 m plain. Between cell centres the terrain is interpolated, so
// its crest is the line through the row's centres: a leg that crosses it between two samples
// half a cell apart still meets it at 900 m.
TEST(LegTerrain, MeetsACrestBetweenTwoSamples) {
    const double west = -120.70;
    const double north = 38.75;
    const double cell = 0.001;
    const int crestRow = 20;
    const TerrainModel terrain(writeRaster("crest", 4326, west, north, cell, 60, 40,
                                           [&](int, int row) { return row == crestRow ? 900.0 : 100.0; }));
    const double crestLatitude = north - (crestRow + 0.5) * cell;
    // From south-west to north-east at a slant, so that no regular step lands on the crest.
    const MissionPlace home{crestLatitude - 0.0113, west + 0.0071, 100.0};
    const MissionPlace point{crestLatitude + 0.0097, west + 0.0409, 950.0};
    const std::vector<MeasuredLeg> legs = measureFlight(flightOver(home, point, 1000.0), terrain);
    const MeasuredLeg* transit = nullptr;
    for (const MeasuredLeg& leg : legs) {
        if (leg.kind == FlightLegKind::Transit) transit = &leg;
    }
    ASSERT_NE(transit, nullptr);
    EXPECT_EQ(transit->highestTerrain, 900.0);
    ASSERT_TRUE(transit->leastClearance);
    EXPECT_EQ(transit->terrainAtLeast, 900.0);
    EXPECT_NEAR(transit->leastAt.latitude, crestLatitude, 1e-9);
    EXPECT_NEAR(*transit->leastClearance, transit->leastAt.height - 900.0, 1e-9);
}

// A leg costs what the raster covers of it, not its length over the raster's cell: a single
// 1 cm cell under a 100 km transit (half-cell steps over all of it would be 2 * 10^7 samples)
// takes a few samples, and the rest of the leg is said to have no terrain.
TEST(LegTerrain, SamplesOnlyThePartTheRasterCovers) {
    const double cell = 1e-7;  // degrees: 1.1 cm north-south, 0.9 cm east-west here
    const MissionPlace home{38.70, -121.30, 100.0};
    const MissionPlace point{38.70, -120.15, 250.0};  // 100 km east
    // The cell lies on the transit, 40 km along it.
    double latitude = 0.0;
    double longitude = 0.0;
    const GeographicLib::GeodesicLine line =
        GeographicLib::Geodesic::WGS84().InverseLine(home.latitude, home.longitude, point.latitude, point.longitude);
    line.Position(40000.0, latitude, longitude);
    const TerrainModel terrain(writeRaster("centimetre", 4326, longitude - cell / 2, latitude + cell / 2, cell, 1, 1,
                                           [](int, int) { return 240.0; }));
    const std::vector<MeasuredLeg> legs = measureFlight(flightOver(home, point, 150.0), terrain);
    const MeasuredLeg* transit = nullptr;
    for (const MeasuredLeg& leg : legs) {
        if (leg.kind == FlightLegKind::Transit) transit = &leg;
    }
    ASSERT_NE(transit, nullptr);
    EXPECT_LT(transit->samples, 200u);
    ASSERT_TRUE(transit->leastClearance);
    EXPECT_EQ(transit->terrainAtLeast, 240.0);
    EXPECT_NEAR(transit->leastAtMetres, 40000.0, 0.05);
    EXPECT_NEAR(transit->uncoveredMetres, transit->lengthMetres, 0.1);
    EXPECT_TRUE(transit->outsideTerrain);
    EXPECT_FALSE(transit->cappedSpacingMetres);
}

// Where the raster is finer than half-cell steps allow for a leg, the leg takes its cap of
// samples, evenly spread, says how far apart, and still meets a crest wider than that spacing.
TEST(LegTerrain, CapsTheSamplesOfALegAndSaysHowFarApart) {
    // 30 000 cells of 1 cm in one row along the leg: 60 000 half-cell steps.
    const double west = 500000.0;
    const double north = 4290000.0;
    const double cell = 0.01;
    const int columns = 30000;
    const int crestFrom = 17000;  // a crest of 5 cells, 170 m from the west edge
    const TerrainModel terrain(writeRaster("fine", 32610, west, north, cell, columns, 1, [&](int column, int) {
        return column >= crestFrom && column < crestFrom + 5 ? 400.0 : 100.0;
    }));
    OGRSpatialReference utm;
    utm.importFromEPSG(32610);
    utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    OGRCoordinateTransformation* toWgs84 = OGRCreateCoordinateTransformation(&utm, &wgs84);
    ASSERT_NE(toWgs84, nullptr);
    // Along the row's middle, from just west of the raster to just east of it.
    double x[2] = {west - 1.0, west + columns * cell + 1.0};
    double y[2] = {north - cell / 2, north - cell / 2};
    ASSERT_TRUE(toWgs84->Transform(2, x, y));
    OGRCoordinateTransformation::DestroyCT(toWgs84);
    const MissionPlace home{y[0], x[0], 100.0};
    const MissionPlace point{y[1], x[1], 600.0};
    const std::vector<MeasuredLeg> legs = measureFlight(flightOver(home, point, 500.0), terrain);
    const MeasuredLeg* transit = nullptr;
    for (const MeasuredLeg& leg : legs) {
        if (leg.kind == FlightLegKind::Transit) transit = &leg;
    }
    ASSERT_NE(transit, nullptr);
    ASSERT_TRUE(transit->cappedSpacingMetres);
    // 300 m over 20 000 steps, on the ground (UTM's scale here is 0.9996).
    EXPECT_NEAR(*transit->cappedSpacingMetres, 300.0 / 0.9996 / 20000.0, 1e-3);
    EXPECT_LE(transit->samples, 20000u * 11u);
    EXPECT_EQ(transit->highestTerrain, 400.0);
}

// The take-off and the landing start and end on the ground: what counts is the height they
// reach over it. A descent onto the route counts at its foot.
TEST(LegTerrain, MeasuresStraightUpLegsAtTheEndThatCounts) {
    const TerrainModel terrain(writeRaster("steps", 4326, -120.70, 38.75, 0.001, 60, 60,
                                           [](int column, int) { return column < 30 ? 200.0 : 300.0; }));
    MissionRequest request;
    request.home = {38.72, -120.69, 200.0};
    request.destination = {38.71, -120.65, 300.0};
    request.fire = {38.73, -120.66, 300.0};
    MissionPoint point;
    point.place = {38.73, -120.66, 400.0};
    point.name = "fireCor";
    request.route = {point};
    request.relativeHeight = 100.0;
    request.transitAltitude = 500.0;
    const FlightPath path = flightPathOf(request);
    const std::vector<MeasuredLeg> legs = measureFlight(path, terrain);
    ASSERT_EQ(legs.size(), 5u);
    const double expected[] = {500.0 - 200.0,   // take-off over the origin: at its top
                               500.0 - 300.0,   // level transit: lowest over the higher ground
                               400.0 - 300.0,   // descent over fireCor: at its foot
                               400.0 - 300.0,   // arrival, level at 400 m
                               400.0 - 300.0};  // landing: at its top, 100 m over the destination
    const FlightLegKind kinds[] = {FlightLegKind::TakeOff, FlightLegKind::Transit, FlightLegKind::Descent,
                                   FlightLegKind::Arrival, FlightLegKind::Landing};
    for (std::size_t i = 0; i < legs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(legs[i].kind, kinds[i]);
        ASSERT_TRUE(legs[i].leastClearance);
        EXPECT_DOUBLE_EQ(*legs[i].leastClearance, expected[i]);
    }
    EXPECT_EQ(legs[1].from, "origin");
    EXPECT_EQ(legs[1].to, "fireCor");
    EXPECT_EQ(legs[2].from, "fireCor");
}

// A leg changes height evenly from its start to its end: a hill near the low end of a sloping leg
// is met at the height flown there, not at the one flown at the other end. Read backwards, the
// descending transit once crossed such a hill 24 m over it with no word.
TEST(LegTerrain, MeetsAHillNearTheLowEndOfASlopingLeg) {
    const double west = -120.70;
    const double north = 38.75;
    const double cell = 0.001;
    // The route point at (-120.66, 38.73), the base 3.5 km west of it; a hill of 350 m from 200 to
    // 400 m west of the point, across the way.
    const MissionPlace point{38.73, -120.66, 400.0};
    const MissionPlace base{38.73, -120.70 + 0.0005, 900.0};
    const TerrainModel terrain(writeRaster("sloping", 4326, west, north, cell, 60, 40, [&](int column, int row) {
        const double longitude = west + (column + 0.5) * cell;
        const double latitude = north - (row + 0.5) * cell;
        const bool onHill = longitude > -120.6646 && longitude < -120.6623 && std::fabs(latitude - 38.73) < 0.002;
        return onHill ? 350.0 : 100.0;
    }));
    // Taken off to 1050 m over the base, down to 400 m at the point (the transit), back up to
    // 1050 m over the base (the arrival).
    const FlightPath path = flightOver(base, point, 150.0);
    const std::vector<MeasuredLeg> legs = measureFlight(path, terrain);
    int sloping = 0;
    for (const MeasuredLeg& leg : legs) {
        if (leg.kind != FlightLegKind::Transit && leg.kind != FlightLegKind::Arrival) continue;
        SCOPED_TRACE(leg.role);
        ++sloping;
        ASSERT_NE(leg.start.height, leg.end.height);
        ASSERT_TRUE(leg.leastClearance);
        EXPECT_EQ(leg.terrainAtLeast, 350.0);
        const double fromPoint =
            leg.kind == FlightLegKind::Transit ? leg.lengthMetres - leg.leastAtMetres : leg.leastAtMetres;
        EXPECT_GT(fromPoint, 150.0);
        EXPECT_LT(fromPoint, 450.0);
        const double f = leg.leastAtMetres / leg.lengthMetres;
        EXPECT_NEAR(*leg.leastClearance, (1 - f) * leg.start.height + f * leg.end.height - 350.0, 1e-6);
        // About 65 m above the hill; read from the other end, some 600 m.
        EXPECT_LT(*leg.leastClearance, 150.0);
    }
    EXPECT_EQ(sloping, 2);
}

// No-data cells with known terrain on both sides along a leg are a void in the raster, measured
// between the known samples around it; no-data that runs to the raster's edge is its edge.
TEST(LegTerrain, TellsAVoidFromTheRastersEdge) {
    const double west = -120.70;
    const double north = 38.75;
    const double cell = 0.001;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<double(int, int)> height;
        bool isVoid;
    };
    const Case cases[] = {
        // Columns 25-29 (-120.675 .. -120.670) void across every row.
        {"void across the leg", [&](int column, int) { return column >= 25 && column < 30 ? nan : 100.0; }, true},
        // Columns 50 and on, the raster's east part, no-data: the leg runs out into it.
        {"no-data to the east edge", [&](int column, int) { return column >= 50 ? nan : 100.0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TerrainModel terrain(
            writeRaster(std::string("void-") + std::to_string(&c - cases), 4326, west, north, cell, 60, 40, c.height));
        const MissionPlace home{38.73, -120.69, 100.0};
        const MissionPlace point{38.73, -120.6450, 250.0};  // in the east part
        const std::vector<MeasuredLeg> legs = measureFlight(flightOver(home, point, 150.0), terrain);
        const MeasuredLeg* transit = nullptr;
        for (const MeasuredLeg& leg : legs) {
            if (leg.kind == FlightLegKind::Transit) transit = &leg;
        }
        ASSERT_NE(transit, nullptr);
        EXPECT_TRUE(transit->onNoData);
        EXPECT_FALSE(transit->outsideTerrain);
        if (c.isVoid) {
            // Five cells of 87 m, and the half cell on either side the bilinear heights need.
            EXPECT_GT(transit->holeMetres, 5 * 86.9);
            EXPECT_LT(transit->holeMetres, 7 * 86.9);
            EXPECT_NEAR(transit->firstHoleAtMetres, 1300.0, 90.0);
        } else {
            EXPECT_EQ(transit->holeMetres, 0.0);
        }
    }
}

}  // namespace
}  // namespace firepoint::tools
