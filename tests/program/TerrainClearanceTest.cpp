// The built firepoint-plan with --dem on a raster made here: a known slope, a hole of no-data
// cells, and edges that routes run over.
#include <gdal_priv.h>
#include <ogr_api.h>
#include <ogr_spatialref.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "ReportedFigures.h"
#include "ScratchFolderTest.h"
#include "VectorFileReader.h"

namespace {

namespace fs = std::filesystem;
using firepoint::testing::Outcome;
using firepoint::testing::runProgram;
using firepoint::testing::writeFile;

// Runs the planner on a synthetic GeoTIFF whose heights follow a tilted plane, so the expected
// terrain under a point comes from a formula and not from a second raster reader. The fixture
// writes the raster and a mission template into the scratch folder before each test body; the
// tests then run the program and compare its exit status, messages, table, vector file and preview
// with that formula. The slope is written out twice, once for the cells and once for the
// expectation, so a change to one needs the same change in the other. Moving the raster or its
// hole also shifts which fires fall off it.
const std::string kProgram = FIREPOINT_PLAN_PROGRAM;

// 400 × 300 cells of 0.0002° from (-120.70, 38.76), WGS 84. The terrain rises 4 m per cell
// eastwards (about 0.23 m per metre) and 1 m per cell southwards; a 5 × 5 hole of no-data
// cells lies around (-120.64, 38.74).
constexpr double kWest = -120.70;
constexpr double kNorth = 38.76;
constexpr double kCell = 0.0002;
constexpr int kColumns = 400;
// With these counts the raster ends at longitude -120.62 in the east (400 × 0.0002 = 0.08) and at
// latitude 38.70 in the south (300 × 0.0002 = 0.06).
constexpr int kRows = 300;
// Must stay outside the heights the plane takes, 500 to 2395 m, or real cells would read as
// missing. Both this value and the plane's whole numbers are exact in a 32-bit float.
constexpr double kNoData = -32768.0;
constexpr int kHoleColumn = 300;  // (-120.64 - kWest) / kCell
constexpr int kHoleRow = 100;     // (kNorth - 38.74) / kCell

// Takes whole cell indices counted from the north-west corner, so cell (300, 100), the middle of
// the hole, would stand at 500 + 1200 + 100 = 1800 m if it held data.
double cellHeight(int column, int row) {
    return 500.0 + 4.0 * column + 1.0 * row;
}

// The height bilinear interpolation between cell centres gives on a plane: the plane itself,
// at the raster position shifted by half a cell to the centres.
double terrainAt(double longitude, double latitude) {
    // For the fire at -120.66, 38.73 the column is 200 - 0.5 = 199.5 and the row 150 - 0.5 =
    // 149.5, which gives 500 + 798 + 149.5 = 1447.5 m. The formula knows neither the hole nor the
    // edges, so callers rule those out first.
    const double column = (longitude - kWest) / kCell - 0.5;
    const double row = (kNorth - latitude) / kCell - 0.5;
    return 500.0 + 4.0 * column + 1.0 * row;
}

// Tests against the outer edges of the cells, not the outermost cell centres, and counts a point
// right on an edge as inside.
bool insideRaster(double longitude, double latitude) {
    return longitude >= kWest && longitude <= kWest + kColumns * kCell && latitude <= kNorth &&
           latitude >= kNorth - kRows * kCell;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Has no "fire" on purpose: the batch run takes its fires from a separate file, and the
// single-mission tests insert one in front of "origin".
constexpr char kTemplate[] = R"({
  "origin": [-120.6900, 38.7050, 600.0],
  "destination": [-120.6900, 38.7050, 600.0],
  "relativeHeight": 150,
  "vehicle": { "minTurnAngle": 30 },
  "properties": { "rectWidth": 120, "rectHeight": 80 }
})";

// One waypoint as read back from the output file. The flag keeps a missing clearance apart from a
// clearance of 0 m.
struct RoutePointBack {
    std::string name;
    int index = 0;
    double longitude = 0.0;
    double latitude = 0.0;
    double height = 0.0;
    bool hasClearance = false;
    double clearance = 0.0;
};

// Points by fireId, in the file's order.
std::map<long long, std::vector<RoutePointBack>> readRoutes(const fs::path& path) {
    std::map<long long, std::vector<RoutePointBack>> routes;
    for (const firepoint::testing::FeatureRead& feature : firepoint::testing::readVectorFile(path).features) {
        // Other layers are skipped before their fields are read, since the conversions below throw
        // on text that is not a number.
        if (feature.layer != "waypoints") continue;
        RoutePointBack point;
        point.name = feature.field("name");
        point.index = std::stoi(feature.field("index"));
        point.hasClearance = feature.has("clearance");
        if (point.hasClearance) point.clearance = std::stod(feature.field("clearance"));
        point.longitude = feature.vertices[0][0];
        point.latitude = feature.vertices[0][1];
        point.height = feature.vertices[0][2];
        // Indexing creates the list at a fire's first point, so a fire with no waypoints in the
        // file has no entry at all; the tests rely on that to count the planned fires.
        routes[std::stoll(feature.field("fireId"))].push_back(point);
    }
    return routes;
}

class TerrainClearance : public firepoint::testing::ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        // A fatal assertion in the base class only returns from the base's own SetUp, so the
        // failure has to be checked here before the scratch folder is used.
        if (HasFatalFailure()) return;
        writeFile(scratch_ / "template.json", kTemplate);
        dem_ = (scratch_ / "slope.tif").string();

        GDALAllRegister();
        GDALDataset* raster = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(dem_.c_str(), kColumns, kRows, 1,
                                                                                       GDT_Float32, nullptr);
        ASSERT_NE(raster, nullptr);
        // The origin is the north-west corner of the first cell, not its centre, and the negative
        // cell height makes rows run southwards, as cellHeight and terrainAt assume.
        double geoTransform[6] = {kWest, kCell, 0.0, kNorth, 0.0, -kCell};
        raster->SetGeoTransform(geoTransform);
        OGRSpatialReference wgs84;
        wgs84.importFromEPSG(4326);
        raster->SetSpatialRef(&wgs84);
        std::vector<float> cells(static_cast<std::size_t>(kColumns) * kRows);
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                // Two cells either side of the middle make the 5 × 5 hole: columns 298 to 302,
                // rows 98 to 102.
                const bool hole = std::abs(column - kHoleColumn) <= 2 && std::abs(row - kHoleRow) <= 2;
                cells[static_cast<std::size_t>(row) * kColumns + column] =
                    static_cast<float>(hole ? kNoData : cellHeight(column, row));
            }
        }
        GDALRasterBand* band = raster->GetRasterBand(1);
        // Without this mark the hole would read as ground at -32768 m, and points over it would
        // get a huge clearance instead of none.
        band->SetNoDataValue(kNoData);
        ASSERT_EQ(
            band->RasterIO(GF_Write, 0, 0, kColumns, kRows, cells.data(), kColumns, kRows, GDT_Float32, 0, 0, nullptr),
            CE_None);
        // Closing writes out what GDAL still holds in memory; the planner opens the file by its
        // path, so this has to come before any run.
        GDALClose(raster);
    }

    Outcome run(const std::vector<std::string>& arguments) { return runProgram(kProgram, arguments, {}, scratch_); }

    std::string dem_;
};

// Five fires cover the cases: 1 lies on plain slope, 2 and 5 have no height and no terrain to take
// one from, and 3 and 4 state a height but have points off the raster or over the hole. Fire 3 is
// about 43 m inside the west edge, less than its loop reaches. Fire 4's 1800 m is what the plane
// would give there.
TEST_F(TerrainClearance, BatchTakesFireHeightsFromTheTerrainAndMeasuresEveryPoint) {
    // Fires drawn without heights take the terrain's; the others keep their own.
    writeFile(scratch_ / "fires.geojson", R"({"type": "FeatureCollection", "features": [
      {"type": "Feature", "id": 1, "properties": {"what": "on the slope"},
       "geometry": {"type": "Point", "coordinates": [-120.66, 38.73]}},
      {"type": "Feature", "id": 2, "properties": {"what": "east of the raster"},
       "geometry": {"type": "Point", "coordinates": [-120.50, 38.73]}},
      {"type": "Feature", "id": 3, "properties": {"what": "over the west edge"},
       "geometry": {"type": "Point", "coordinates": [-120.6995, 38.73, 700.0]}},
      {"type": "Feature", "id": 4, "properties": {"what": "over the hole"},
       "geometry": {"type": "Point", "coordinates": [-120.6399, 38.7399, 1800.0]}},
      {"type": "Feature", "id": 5, "properties": {"what": "in the hole"},
       "geometry": {"type": "Point", "coordinates": [-120.6399, 38.7399]}}]})");
    const fs::path output = scratch_ / "routes.gpkg";
    const Outcome batch =
        run({"--fires", (scratch_ / "fires.geojson").string(), "--mission", (scratch_ / "template.json").string(), "-o",
             output.string(), "--dem", dem_, "--min-clearance", "100"});
    // Fires left out make the status 1 even though the others are planned and written.
    EXPECT_EQ(batch.status, 1) << batch.err;
    EXPECT_TRUE(contains(batch.err,
                         "fires.geojson: row 2 (fireId 2): not planned: gives no height, and the terrain "
                         "model has none at its place: outside the terrain model"))
        << batch.err;
    EXPECT_TRUE(contains(batch.err,
                         "fires.geojson: row 5 (fireId 5): not planned: gives no height, and the terrain "
                         "model has none at its place: no terrain data"))
        << batch.err;

    const auto routes = readRoutes(output);
    // Fires 2 and 5 must be missing from the file altogether; this also guards the lookups by
    // fireId below, which throw on a missing key.
    ASSERT_EQ(routes.size(), 3u) << batch.err;
    // Standard error shows the first few of each kind; the log beside the output has them all.
    const std::string messages = firepoint::testing::readFile(output.string() + ".log");
    // The loop is flown 150 m above the fire, whose height came from the slope below it.
    ASSERT_EQ(routes.at(1).size(), 11u);
    // That is 1447.5 + 150 = 1597.5 m. The tolerance is wider than for fire 3, whose height is
    // stated and never passes through the raster.
    EXPECT_NEAR(routes.at(1)[1].height, terrainAt(-120.66, 38.73) + 150.0, 1e-3);
    EXPECT_NEAR(routes.at(3)[1].height, 700.0 + 150.0, 1e-9);

    for (const auto& [fireId, points] : routes) {
        SCOPED_TRACE(fireId);
        ASSERT_EQ(points.size(), 11u);
        // The row number and the fireId can share one variable because the fires are numbered 1 to
        // 5 in the order they stand in the file.
        const std::string label = "fires.geojson: row " + std::to_string(fireId) + " (fireId " +
                                  std::to_string(fireId) + "): warning: point ";
        for (const RoutePointBack& point : points) {
            SCOPED_TRACE(point.name);
            const std::string named = label + std::to_string(point.index) + " \"" + point.name + "\": ";
            // Reaches 3 cells from the hole's middle, not 2.5, because bilinear interpolation
            // needs all four surrounding cell centres. A point 2.9 cells out still lies between
            // the centres at 2 and 3, and the one at 2 has no data; from 3 cells on, only centres
            // with data are used.
            const bool inHole = std::abs((point.longitude - kWest) / kCell - (kHoleColumn + 0.5)) < 3.0 &&
                                std::abs((kNorth - point.latitude) / kCell - (kHoleRow + 0.5)) < 3.0;
            if (!insideRaster(point.longitude, point.latitude)) {
                EXPECT_FALSE(point.hasClearance);
                EXPECT_TRUE(contains(messages, named + "no clearance: outside the terrain model")) << messages;
            } else if (inHole) {
                EXPECT_FALSE(point.hasClearance);
                EXPECT_TRUE(contains(messages, named + "no clearance: no terrain data")) << messages;
            } else {
                ASSERT_TRUE(point.hasClearance);
                const double expected = point.height - terrainAt(point.longitude, point.latitude);
                firepoint::tools::testing::expectReportedClearance(point.clearance, expected, 1e-3);
                // Checks the layout, not the program: with each measured point above the 100 m
                // minimum, the absence of a low-clearance warning checked next means something.
                EXPECT_GT(expected, 100.0);
                EXPECT_FALSE(contains(messages, named + "clearance ")) << messages;
            }
        }
    }
    // The cases the raster was laid out for do occur.
    EXPECT_TRUE(contains(messages, "(fireId 3): warning: point 8 \"leftCor\": no clearance: outside the terrain model"))
        << messages;
    // Guards against a layout change that would leave the hole branch above unused while the test
    // still passed.
    EXPECT_TRUE(contains(messages, "(fireId 4): warning: point 1 \"fireCor\": no clearance: no terrain data"))
        << messages;

    // 145 m above a slope, 150 m above the fire: the uphill points do not clear, and the fire is
    // not planned, each of those points named with its height and the terrain's.
    const Outcome strict =
        run({"--fires", (scratch_ / "fires.geojson").string(), "--mission", (scratch_ / "template.json").string(), "-o",
             output.string(), "--dem", dem_, "--min-clearance", "145"});
    // The points in `routes` still come from the first run, since this one plans no route for fire
    // 1; its refused route is compared with those places and heights.
    EXPECT_EQ(strict.status, 1) << strict.err;
    const std::string refusal =
        "fires.geojson: row 1 (fireId 1): not planned: the route does not clear the terrain by the minimum of 145 m";
    ASSERT_TRUE(contains(strict.err, refusal)) << strict.err;
    // Cuts out the one line of the refusal, so that a point named in another fire's message cannot
    // satisfy the checks below.
    const std::string line = strict.err.substr(
        strict.err.find(refusal), strict.err.find('\n', strict.err.find(refusal)) - strict.err.find(refusal));
    int named = 0;
    for (const RoutePointBack& point : routes.at(1)) {
        SCOPED_TRACE(point.name);
        const double terrain = terrainAt(point.longitude, point.latitude);
        // Heights printed to the nearest centimetre, the clearance rounded down to one: a value
        // right on a rounding edge is left alone.
        const double hundredths = (point.height - terrain) * 100.0;
        // A clearance of 136.2301 m gives 13623.01, within 0.02 of a whole number, and is skipped,
        // because a tiny difference in the computed terrain could print it as 136.22. The point
        // over the fire, at 150 m, is skipped likewise.
        if (std::fabs(hundredths - std::round(hundredths)) < 0.02) continue;
        char expected[160];
        std::snprintf(expected, sizeof expected, "point %d \"%s\" at %.2f m over terrain %.2f m: clearance %.2f m",
                      point.index, point.name.c_str(), point.height, terrain, std::floor(hundredths) / 100.0);
        // Works both ways: a point under 145 m must be named with these exact figures, and one at
        // or above it must not be.
        EXPECT_EQ(contains(line, expected), point.height - terrain < 145.0) << line << "\n" << expected;
        named += point.height - terrain < 145.0 ? 1 : 0;
    }
    // On this slope 60 m eastwards costs about 14 m, leaving some 136 m. If no point fell below
    // the minimum, the loop above would have shown only that nothing was named.
    EXPECT_GT(named, 0) << "the slope puts some points below 145 m";
}

// A route refused for the terrain still gets its preview, which says it is not flown and marks
// what is too low in the warning colour; its mission is not written.
TEST_F(TerrainClearance, RefusedRouteGetsAPreviewThatSaysSo) {
    const std::string mission = (scratch_ / "m.json").string();
    std::string text = kTemplate;
    // Replacing zero characters inserts the text. The position has only two numbers, so the fire's
    // height comes from the terrain.
    text.replace(text.find("\"origin\""), 0, "\"fire\": [-120.66, 38.73], ");
    writeFile(mission, text);
    const fs::path preview = scratch_ / "refused.svg";
    const fs::path plan = scratch_ / "refused.plan";
    const Outcome refused =
        run({mission, "--dem", dem_, "--min-clearance", "145", "--svg", preview.string(), "-o", plan.string()});
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_FALSE(fs::exists(plan));
    ASSERT_TRUE(fs::exists(preview)) << refused.err;
    EXPECT_TRUE(contains(refused.err, "the preview of the refused route, marked as not flown, is in")) << refused.err;
    // xmllint exits with 0 only if the preview parses as well-formed XML; --noout keeps it from
    // printing the document.
    EXPECT_EQ(runProgram(FIREPOINT_XMLLINT, {"--noout", preview.string()}, {}, scratch_).status, 0);
    const std::string svg = firepoint::testing::readFile(preview);
    EXPECT_TRUE(contains(svg, "NOT FLOWN: not planned: the route does not clear the terrain by the minimum of 145 m"));
    // The colour is looked for inside this group alone, so its use elsewhere in the drawing cannot
    // pass the check.
    const std::size_t low = svg.find("<g id=\"low-clearance\">");
    ASSERT_NE(low, std::string::npos);
    EXPECT_TRUE(contains(svg.substr(low, svg.find("</g>", low) - low), "#e11d48")) << "nothing marked too low";
    EXPECT_TRUE(contains(svg, "below the minimum clearance over the terrain"));

    // Planned with a lower minimum: no banner, nothing too low.
    const Outcome planned = run({mission, "--dem", dem_, "--min-clearance", "100", "--svg", preview.string()});
    ASSERT_EQ(planned.status, 0) << planned.err;
    const std::string clear = firepoint::testing::readFile(preview);
    EXPECT_FALSE(contains(clear, "NOT FLOWN"));
    EXPECT_FALSE(contains(clear, "below the minimum clearance"));
}

TEST_F(TerrainClearance, MissionFireWithoutHeightStandsOnTheTerrain) {
    const std::string mission = (scratch_ / "m.json").string();
    std::string text = kTemplate;
    text.replace(text.find("\"origin\""), 0, "\"fire\": [-120.66, 38.73], ");
    writeFile(mission, text);

    const Outcome planned = run({mission, "--dem", dem_});
    ASSERT_EQ(planned.status, 0) << planned.err;
    std::istringstream lines(planned.out);
    std::string header;
    std::getline(lines, header);
    EXPECT_TRUE(contains(header, "photoType  clearance")) << header;
    int rows = 0;
    // Rows start with the point's index, so the first line that does not start with a digit ends
    // the table. An empty line ends it too, as its first character reads as the terminating zero.
    for (std::string line; std::getline(lines, line) && std::isdigit(static_cast<unsigned char>(line[0]));) {
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string word; words >> word;) row.push_back(word);
        // Must be fatal, since the fields are then read by position up to the eleventh word, the
        // clearance.
        ASSERT_EQ(row.size(), 11u) << line;
        SCOPED_TRACE(row[1]);
        const double longitude = std::stod(row[3]);
        const double latitude = std::stod(row[4]);
        const double height = std::stod(row[5]);
        if (row[1] == "fireCor") {
            // The height, 1597.5 m here, is printed to a centimetre, which can shift it by 0.005
            // m; the tolerance is just above that.
            EXPECT_NEAR(height, terrainAt(-120.66, 38.73) + 150.0, 0.006);
        }
        // Printed to a centimetre, places to 1e-7 degrees: a few millimetres on this slope.
        EXPECT_NEAR(std::stod(row[10]), height - terrainAt(longitude, latitude), 0.02);
        ++rows;
    }
    // Catches a table that stops early, which the loop alone would accept.
    EXPECT_EQ(rows, 11);

    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // The first case leaves out --dem, so a fire without a height has nothing to stand on; the
    // second passes a JSON file as the raster.
    const Case refused[] = {
        {{mission}, "m.json: /fire: expected a position [longitude, latitude, height], found an array of 2"},
        {{mission, "--dem", (scratch_ / "template.json").string()}, "terrain model "},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.message);
        const Outcome failed = run(c.arguments);
        // Unusable input gives status 2 and an empty standard output, while a route refused for
        // its clearance gives 1.
        EXPECT_EQ(failed.status, 2);
        EXPECT_TRUE(contains(failed.err, c.message)) << failed.err;
        EXPECT_EQ(failed.out, "");
    }
    // The 14 is the length of the text being replaced. The new longitude lies east of the raster's
    // edge at -120.62. In a batch the same fault costs only that fire; a single mission ends with
    // status 2.
    text.replace(text.find("-120.66, 38.73"), 14, "-120.50, 38.73");
    writeFile(mission, text);
    const Outcome outside = run({mission, "--dem", dem_});
    EXPECT_EQ(outside.status, 2);
    EXPECT_TRUE(contains(outside.err,
                         "m.json: /fire: gives no height, and the terrain model has none at its place: "
                         "outside the terrain model"))
        << outside.err;
}

}  // namespace
