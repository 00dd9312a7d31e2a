// Plans lists of fires with the built firepoint-plan and reads every route back with OGR.
#include <fcntl.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRunner.h"

namespace {

namespace fs = std::filesystem;
using firepoint::testing::Outcome;
using firepoint::testing::readFile;
using firepoint::testing::runProgram;
using firepoint::testing::writeFile;

// The build has to define the macro with the path of the built program. The tests run it as a
// child process and judge it by its exit status, its two output streams and the files it leaves.
// In the runs below, status 0 means every fire was planned, 1 that at least one was not, and 2
// that the run was refused as a whole.
const std::string kProgram = FIREPOINT_PLAN_PROGRAM;

// The Sierra example's mission without its fire: a base south-west of the fires, 150 m loops.
constexpr char kTemplate[] = R"({
  "name": "sierra",
  "origin": [-120.7001, 38.6952, 540.0],
  "destination": [-120.7001, 38.6952, 540.0],
  "relativeHeight": 150,
  "preTurnAngle": 0,
  "vehicle": { "minTurnAngle": 30 },
  "properties": { "rectWidth": 120, "rectHeight": 80, "rectRotate": 0, "rectClockwise": true }
})";

// A hot-spot list: position columns among others, found by name; row 2 has no number for its
// latitude, row 3 lies beyond the pole; row 4 widens its loop, row 5 turns it the other way.
constexpr char kHotspots[] =
    "acq_date,confidence,latitude,frp,longitude,rectWidth,rectClockwise\n"
    "2026-08-01,h,38.7241,12.5,-120.6532,,\n"
    "2026-08-01,n,north,3.0,-120.5000,,\n"
    "2026-08-02,l,95.0,1.0,-120.4000,,\n"
    "2026-08-02,h,38.8000,7.25,-120.6000,300,\n"
    "2026-08-03,n,38.7500,2.0,-120.6200,,false\n"
    "2026-08-03,h,38.7000,9.0,-120.6800,,\n";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// One feature read back. Values are kept as OGR's text, so a number is compared through std::stod
// where its spelling may vary. Because null fields are absent, fields.at() throws and fails the
// test when an expected column is missing, while count() asks without throwing.
struct PointBack {
    std::map<std::string, std::string> fields;  // null fields absent
    double longitude = 0.0;
    double latitude = 0.0;
    double height = 0.0;
};

struct OutputBack {
    // Tells a file OGR cannot open from one that opens and holds no features; points is empty in
    // both cases.
    bool opened = false;
    std::vector<PointBack> points;       // in the file's order
    std::vector<std::string> lineFires;  // fireId and kind of each line, in order
};

// Reads each layer in the file's order and sorts the features by geometry: lines are reduced to an
// entry in lineFires, and everything else becomes a PointBack. A feature without a geometry counts
// as a point too and keeps its coordinates at 0.
OutputBack readOutput(const fs::path& path) {
    OutputBack back;
    // Drivers must be registered before the first open. Calling this again from another test does
    // no harm.
    GDALAllRegister();
    // Texts as written: the GeoJSON reader would otherwise turn ISO dates into its own spelling.
    const char* const options[] = {"DATE_AS_STRING=YES", nullptr};
    // The option belongs to the GeoJSON reader, so it is passed for that extension alone; the
    // GeoPackage and the CSV are opened with no options.
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr,
                                      path.extension() == ".geojson" ? options : nullptr, nullptr);
    if (dataset == nullptr) return back;
    back.opened = true;
    for (int l = 0; l < GDALDatasetGetLayerCount(dataset); ++l) {
        OGRLayerH layer = GDALDatasetGetLayer(dataset, l);
        // A GeoPackage's styles for QGIS are no features of the file.
        if (std::string(OGR_L_GetName(layer)) == "layer_styles") continue;
        OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
        OGR_L_ResetReading(layer);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            std::map<std::string, std::string> fields;
            for (int f = 0; f < OGR_FD_GetFieldCount(definition); ++f) {
                // A CSV writes a null as an empty cell.
                if (!OGR_F_IsFieldSetAndNotNull(feature, f) || *OGR_F_GetFieldAsString(feature, f) == '\0') continue;
                // The text is copied into a std::string at once, because the pointer belongs to
                // OGR and may not outlive the next call on the feature.
                fields[OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(definition, f))] = OGR_F_GetFieldAsString(feature, f);
            }
            // The geometry still belongs to the feature: it is read before OGR_F_Destroy below and
            // must not be freed on its own.
            OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
            // wkbFlatten drops the mark for a third dimension, so a wkbPoint25D compares equal to
            // wkbPoint. Without it, points with heights would miss the branch below and keep
            // coordinates of 0.
            const OGRwkbGeometryType type = geometry ? wkbFlatten(OGR_G_GetGeometryType(geometry)) : wkbNone;
            if (type == wkbLineString || type == wkbMultiLineString) {
                // Gives entries such as "1 Route". A missing field yields an empty part here
                // instead of an exception, and then shows up as a difference when the lists are
                // compared.
                back.lineFires.push_back(fields["fireId"] + " " + fields["kind"]);
            } else {
                PointBack point;
                if (type == wkbPoint) {
                    point.longitude = OGR_G_GetX(geometry, 0);
                    point.latitude = OGR_G_GetY(geometry, 0);
                    point.height = OGR_G_GetZ(geometry, 0);
                }
                point.fields = std::move(fields);
                back.points.push_back(std::move(point));
            }
            // Each feature handed out by OGR_L_GetNextFeature is owned by the caller and has to be
            // destroyed before the dataset is closed.
            OGR_F_Destroy(feature);
        }
    }
    GDALClose(dataset);
    return back;
}

// Metres along the parallel per degree of longitude on the WGS 84 ellipsoid.
double metresPerDegreeOfLongitude(double latitude) {
    // The radius of the parallel is the ellipsoid's east-west radius of curvature, a / sqrt(1 - e2
    // sin² phi), times cos phi; one degree is pi / 180 of that. At latitude 38.8 this comes to
    // about 86870 m, so a loop 300 m wide spans about 0.00345 degrees.
    const double a = 6378137.0;
    const double f = 1.0 / 298.257223563;
    const double e2 = f * (2.0 - f);
    const double phi = latitude * M_PI / 180.0;
    return a * std::cos(phi) / std::sqrt(1.0 - e2 * std::sin(phi) * std::sin(phi)) * M_PI / 180.0;
}

// The points of one fire's route, by fireId.
std::map<std::string, std::vector<PointBack>> byFire(const OutputBack& back) {
    // Points keep the file's order within their fire, which loopIsClockwise and the tests that
    // index into a route rely on. Two routes with the same fireId would end up in one vector, so
    // the tests check for 11 points before they use a route.
    std::map<std::string, std::vector<PointBack>> routes;
    for (const PointBack& point : back.points) routes[point.fields.at("fireId")].push_back(point);
    return routes;
}

// Negative signed area of the eight loop points: clockwise on the map.
bool loopIsClockwise(const std::vector<PointBack>& route) {
    // Shoelace sum over route[2] to route[9]: the two points before the loop and the closing
    // "_End" point are left out. For (0,0), (0,1), (1,1), (1,0) the terms are 0, -1, -1, 0, so the
    // sum is -2 and the loop is clockwise. Degrees need no scaling, since stretching an axis does
    // not change the sign. The route must hold at least ten points; the caller asserts 11 first.
    double twiceArea = 0.0;
    for (std::size_t i = 0; i < 8; ++i) {
        const PointBack& a = route[2 + i];
        // The remainder closes the ring: for i = 7 the next point is route[2] again.
        const PointBack& b = route[2 + (i + 1) % 8];
        twiceArea += a.longitude * b.latitude - b.longitude * a.latitude;
    }
    return twiceArea < 0.0;
}

// Gives each test its own scratch folder with the template mission in it. file() puts inputs there
// and plan() runs the program on them, so tests share no files and can run in any order.
class FireBatch : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = firepoint::testing::makeScratchDirectory("fire-batch");
        // An empty path means the folder could not be made. The fatal assertion leaves SetUp
        // before the template is written to a path relative to the current directory, and gtest
        // then skips the test's body.
        ASSERT_FALSE(scratch_.empty());
        writeFile(scratch_ / "template.json", kTemplate);
    }
    void TearDown() override { fs::remove_all(scratch_); }

    // Returns the full path for the command line. The name given matters, because the program's
    // messages about a list start with its file name, as in "hotspots.csv: row 2".
    std::string file(const std::string& name, const std::string& text) {
        writeFile(scratch_ / name, text);
        return (scratch_ / name).string();
    }

    // Puts the template in front of the given arguments. It reads template.json from the scratch
    // folder at the time of the call, so a test may overwrite that file first. Tests that need a
    // run without --mission call runProgram directly.
    Outcome plan(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--mission", (scratch_ / "template.json").string()});
        return runProgram(kProgram, arguments, {}, scratch_);
    }

    fs::path scratch_;
};

// The list has no id column, so a fire's id is its row number, counted from 1 with the refused
// rows included. Leaving out rows 2 and 3 therefore gives the ids 1, 4, 5 and 6, not 1 to 4. The
// same list goes through three formats, which must agree on the points and differ only in the
// lines.
TEST_F(FireBatch, HotspotListPlansEveryUsableFireInOrderAndNamesTheOthersByRow) {
    const std::string fires = file("hotspots.csv", kHotspots);
    for (const char* name : {"routes.geojson", "routes.gpkg", "routes.csv"}) {
        SCOPED_TRACE(name);
        const fs::path output = scratch_ / name;
        const Outcome run = plan({"--fires", fires, "-o", output.string(), "--fire-height", "0"});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_TRUE(contains(
            run.err, "hotspots.csv: row 2 (fireId 2): not planned: has latitude \"north\", which is not a number"))
            << run.err;
        EXPECT_TRUE(contains(run.err, "hotspots.csv: row 3 (fireId 3): not planned: has latitude 95")) << run.err;
        EXPECT_EQ(run.out, "4 of 6 fires planned, 2 not; routes written to " + output.string() + ", messages to " +
                               output.string() + ".log\n");

        const OutputBack back = readOutput(output);
        ASSERT_TRUE(back.opened);
        // Four planned fires with eleven points each. The assertion is fatal because the loop
        // below reads planned[i / 11], which has four entries.
        ASSERT_EQ(back.points.size(), 4u * 11u);
        const char* const planned[] = {"1", "4", "5", "6"};
        // i / 11 picks the fire and i % 11 the point within its route: i = 24 is point 2 of
        // planned[2], which is fireId 5.
        for (std::size_t i = 0; i < back.points.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& fields = back.points[i].fields;
            EXPECT_EQ(fields.at("fireId"), planned[i / 11]);
            EXPECT_EQ(fields.at("index"), std::to_string(i % 11));
            // The last point must carry the name of the point where the loop began, eight places
            // earlier, with "_End" added: for i = 32 that is point 24, index 2 of the same route.
            // For the points between, a name has to be present.
            const std::string expected = i % 11 == 0    ? "preCor"
                                         : i % 11 == 1  ? "fireCor"
                                         : i % 11 == 10 ? back.points[i - 8].fields.at("name") + "_End"
                                                        : fields.at("name");
            EXPECT_EQ(fields.at("name"), expected);
            // The source's other columns have to be on every point of the route, not just on its
            // first, so each point can be read without its neighbours.
            ASSERT_EQ(fields.count("acq_date"), 1u);
            ASSERT_EQ(fields.count("confidence"), 1u);
            ASSERT_EQ(fields.count("frp"), 1u);
        }
        EXPECT_EQ(back.points[0].fields.at("confidence"), "h");
        // Point 11 is the first point of the second planned fire, row 4 of the list, so 7.25 is
        // that row's frp. Comparing as numbers allows each format its own spelling.
        EXPECT_EQ(std::stod(back.points[11].fields.at("frp")), 7.25);
        EXPECT_EQ(back.points[11].fields.at("acq_date"), "2026-08-02") << "the source's own spelling";
        EXPECT_EQ(std::stod(back.points[11].fields.at("rectWidth")), 300.0);
        EXPECT_EQ(back.points[0].fields.count("rectWidth"), 0u) << "an empty cell stays null";
        // A CSV holds the points only. GeoJSON follows each route's points with its line and the
        // whole flight's; a GeoPackage holds the route lines in a table, the flights in another.
        const std::map<std::string, std::vector<std::string>> lines = {
            {"routes.csv", {}},
            {"routes.geojson",
             {"1 Route", "1 Flight", "4 Route", "4 Flight", "5 Route", "5 Flight", "6 Route", "6 Flight"}},
            {"routes.gpkg",
             {"1 Route", "4 Route", "5 Route", "6 Route", "1 Flight", "4 Flight", "5 Flight", "6 Flight"}},
        };
        EXPECT_EQ(back.lineFires, lines.at(name));
    }

    // The overrides, measured on the routes themselves.
    const auto routes = byFire(readOutput(scratch_ / "routes.gpkg"));
    struct Case {
        const char* fireId;
        double width;
        bool clockwise;
    };
    // Expected values follow from the list: row 4 sets rectWidth to 300 and row 5 sets
    // rectClockwise to false. Empty cells leave the template's 120 m and clockwise in force, so
    // rows 5 and 6 also show that one row's override does not carry over to the next.
    const Case cases[] = {{"1", 120.0, true}, {"4", 300.0, true}, {"5", 120.0, false}, {"6", 120.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fireId);
        const std::vector<PointBack>& route = routes.at(c.fireId);
        ASSERT_EQ(route.size(), 11u);
        const PointBack* left = nullptr;
        const PointBack* right = nullptr;
        for (const PointBack& point : route) {
            if (point.fields.at("name") == "leftCor") left = &point;
            if (point.fields.at("name") == "rightCor") right = &point;
        }
        ASSERT_TRUE(left && right);
        // With rectRotate 0, leftCor and rightCor lie east and west of each other, so the
        // difference in longitude alone gives the width. It is taken as right minus left without
        // an absolute value, so a loop with its sides exchanged gives a negative width and fails.
        const double width =
            (right->longitude - left->longitude) * metresPerDegreeOfLongitude((left->latitude + right->latitude) / 2);
        EXPECT_NEAR(width, c.width, 0.5);
        EXPECT_EQ(loopIsClockwise(route), c.clockwise);
    }
}

// A pin saved by a globe viewer ("lon,lat,0", clamped to the ground) once flew 150 m above the
// sea over ground at 612 m. It stands on the ground: at --fire-height, and said so; without a
// ground height it is not planned, and the reason says why its 0 is no height.
TEST_F(FireBatch, PinsOnTheGroundTakeTheStatedGroundHeight) {
    const std::string pins = file("pins.kml", R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2"><Document>
<Placemark><name>saved</name><Point><coordinates>-120.6532,38.7241,0</coordinates></Point></Placemark>
</Document></kml>
)");
    const fs::path output = scratch_ / "pins.geojson";
    const Outcome stated = plan({"--fires", pins, "-o", output.string(), "--fire-height", "612"});
    ASSERT_EQ(stated.status, 0) << stated.err;
    EXPECT_TRUE(contains(stated.err,
                         "a placemark without an altitudeMode (KML's default: clampToGround) stands on the ground "
                         "and has no height of its own: it stands at the stated --fire-height"))
        << stated.err;
    const OutputBack back = readOutput(output);
    ASSERT_EQ(back.points.size(), 11u);
    // The stated ground height of 612 m plus the template's relativeHeight of 150 m. Taking the
    // pin's own 0 as a height would give 150 here.
    for (const PointBack& point : back.points) EXPECT_DOUBLE_EQ(point.height, 762.0);

    // The same pin without --fire-height. It is the list's only fire, and the run still ends with
    // 1 and a reason for the row, not with 2.
    const Outcome none = plan({"--fires", pins, "-o", output.string()});
    EXPECT_EQ(none.status, 1) << none.err;
    EXPECT_TRUE(contains(none.err,
                         "not planned: a placemark without an altitudeMode (KML's default: clampToGround) stands on "
                         "the ground and has no height of its own; gives no height; give --dem"))
        << none.err;
}

// Here the features bring their own ids, so fireId and row differ: the feature with id 12 is row
// 2. Attributes named like a column of the output come back with the prefix "fire_", while names
// such as rectWidth and relativeHeight act as overrides for that one fire.
TEST_F(FireBatch, DrawnFeaturesKeepTheirIdsAndAttributesThatClashWithRouteFields) {
    const std::string fires = file("drawn.geojson", R"({"type": "FeatureCollection", "features": [
      {"type": "Feature", "id": 7, "properties": {"name": "ridge", "relativeHeight": 200, "fid": 3, "geom": "x"},
       "geometry": {"type": "Point", "coordinates": [-120.6532, 38.7241, 612.0]}},
      {"type": "Feature", "id": 12, "properties": {"name": "creek"},
       "geometry": {"type": "LineString", "coordinates": [[-120.6, 38.7], [-120.5, 38.7]]}},
      {"type": "Feature", "id": 30, "properties": {"name": "valley", "rectWidth": "wide"},
       "geometry": {"type": "Point", "coordinates": [-120.61, 38.71, 580.0]}},
      {"type": "Feature", "id": 31, "properties": {"name": "saddle"},
       "geometry": {"type": "Point", "coordinates": [-120.64, 38.74, 640.0]}},
      {"type": "Feature", "id": 40, "properties": {"name": "ice"},
       "geometry": {"type": "Point", "coordinates": [10.0, 89.9999, 0.0]}},
      {"type": "Feature", "id": 41, "properties": {"name": "mirror", "rectWidth": -5},
       "geometry": {"type": "Point", "coordinates": [-120.62, 38.72, 600.0]}}]})");
    const fs::path output = scratch_ / "routes.gpkg";
    const Outcome run = plan({"--fires", fires, "-o", output.string(), "--threads", "2"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(contains(run.err, "drawn.geojson: row 2 (fireId 12): not planned: is a LINESTRING, not a point"))
        << run.err;
    EXPECT_TRUE(
        contains(run.err, "drawn.geojson: row 3 (fireId 30), column rectWidth: not planned: the planner failed: "))
        << run.err;
    EXPECT_TRUE(contains(run.err, "wide")) << run.err;
    // The mission file's loop checks hold for every fire of a list, overrides included.
    EXPECT_TRUE(contains(run.err,
                         "drawn.geojson: row 5 (fireId 40): not planned: fire: latitude 89.9999 is too "
                         "close to the North Pole"))
        << run.err;
    EXPECT_TRUE(contains(run.err,
                         "drawn.geojson: row 6 (fireId 41): not planned: rectWidth: expected a size from 0 "
                         "to 100000 metres, found -5"))
        << run.err;

    const auto routes = byFire(readOutput(output));
    // Of the six features, 7 and 31 are planned; the other four are the refusals checked above.
    ASSERT_EQ(routes.size(), 2u);
    ASSERT_EQ(routes.at("7").size(), 11u);
    ASSERT_EQ(routes.at("31").size(), 11u);
    for (const PointBack& point : routes.at("7")) {
        EXPECT_EQ(point.fields.at("fire_name"), "ridge");
        // A GeoPackage's own columns are renamed like the route's.
        EXPECT_EQ(point.fields.at("fire_fid"), "3");
        EXPECT_EQ(point.fields.at("fire_geom"), "x");
    }
    EXPECT_EQ(routes.at("31")[1].fields.at("fire_name"), "saddle");
    EXPECT_EQ(routes.at("31")[1].fields.at("name"), "fireCor");
    // The fire's relativeHeight replaces the template's 150 m.
    EXPECT_NEAR(routes.at("7")[2].height, 612.0 + 200.0, 1e-6);
    // This fire has no relativeHeight of its own, so it gets the template's 150 m and stands at
    // 790 m, although the fire planned before it used 200 m.
    EXPECT_NEAR(routes.at("31")[2].height, 640.0 + 150.0, 1e-6);
}

// The order of the output must not depend on which thread finishes first. One list is planned with
// one thread, with four, and with four to standard output; the bytes, the messages and the status
// have to agree.
TEST_F(FireBatch, OneThreadAndFourWriteTheSameBytes) {
    // Enough fires that four threads finish them out of order, bad rows among them, and that
    // the file has the disk take its bytes several times while it is written (every 16 MB).
    constexpr int kFires = 3000;
    std::ostringstream csv;
    csv << "id,lon,lat,height,rectRotate\n";
    for (int i = 0; i < kFires; ++i) {
        // Rows with i % 50 == 7 have no usable latitude, which makes 60 refusals spread through
        // the list. Every third row sets rectRotate and the others leave it empty. The id column
        // is not taken as the fireId: i = 7 is reported below as row 8, fireId 8.
        csv << i << "," << -121.0 + 0.003 * (i % 37) << ","
            << (i % 50 == 7 ? std::string("x") : std::to_string(38.0 + 0.002 * i)) << "," << 400 + i << ","
            << (i % 3 == 0 ? std::to_string(i % 90) : std::string()) << "\n";
    }
    const std::string fires = file("many.csv", csv.str());
    const Outcome one = plan({"--fires", fires, "-o", (scratch_ / "one.geojson").string(), "--threads", "1"});
    const Outcome four = plan({"--fires", fires, "-o", (scratch_ / "four.geojson").string(), "--threads=4"});
    EXPECT_EQ(one.status, 1) << one.err;
    EXPECT_EQ(four.status, 1) << four.err;
    std::string fourAsOne = four.err;
    // The two runs may differ only in the log's name, so the first mention of it is rewritten
    // before the comparison. If the name is missing, find returns npos and replace throws; if it
    // appears twice, the second mention stays and the texts differ.
    fourAsOne.replace(fourAsOne.find("four.geojson.log"), 4, "one");
    EXPECT_EQ(one.err, fourAsOne);
    EXPECT_TRUE(contains(one.err, "many.csv: row 8 (fireId 8): not planned:")) << one.err;
    const std::string first = readFile(scratch_ / "one.geojson");
    // Guards the premise of the test: below 2^24 bytes (16 MB) the file would not reach the size
    // at which its bytes are flushed while it is still being written.
    EXPECT_GT(first.size(), std::size_t{1} << 24);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of more than 16 MB.
    EXPECT_TRUE(first == readFile(scratch_ / "four.geojson"));
    // Standard output is written without asking the disk for anything: the same text.
    const Outcome piped = plan({"--fires", fires, "-o", "-", "--threads=4"});
    EXPECT_EQ(piped.status, 1);
    EXPECT_TRUE(first == piped.out);
    // 3000 fires less 60 refused leave 2940 routes, or 32340 points.
    EXPECT_EQ(readOutput(scratch_ / "four.geojson").points.size(), (kFires - kFires / 50) * 11u);
}

// With {fireId} in the file name, each planned fire gets a mission file of its own and the folder
// gets an index.csv. Both extensions are written into the same folder one after the other, so the
// second run also has to leave the first one's files in place.
TEST_F(FireBatch, FireIdInTheOutputNameWritesOneWholeMissionPerPlannedFire) {
    const std::string fires = file("hotspots.csv", kHotspots);
    fs::create_directory(scratch_ / "missions");
    for (const char* extension : {".plan", ".waypoints"}) {
        SCOPED_TRACE(extension);
        const std::string pattern = (scratch_ / "missions" / "fire-{fireId}").string() + extension;
        const Outcome run = plan({"--fires", fires, "-o", pattern, "--threads", "3", "--fire-height", "12.5"});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, "4 of 6 fires planned, 2 not; 4 missions written as " + pattern + ", index " +
                               (scratch_ / "missions" / "index.csv").string() + "\n");
        std::vector<std::string> written;
        for (const auto& entry : fs::directory_iterator(scratch_ / "missions")) {
            if (entry.path().extension() == extension) written.push_back(entry.path().filename().string());
        }
        // A directory iterator gives names in no fixed order, so they are sorted before they are
        // compared.
        std::sort(written.begin(), written.end());
        const std::vector<std::string> expected = {std::string("fire-1") + extension, std::string("fire-4") + extension,
                                                   std::string("fire-5") + extension,
                                                   std::string("fire-6") + extension};
        EXPECT_EQ(written, expected);
        // Each file is the mission of its own fire: fire 4's loop is the wide one.
        const std::string wide = readFile(scratch_ / "missions" / (std::string("fire-4") + extension));
        const std::string plain = readFile(scratch_ / "missions" / (std::string("fire-1") + extension));
        // extension is a plain pointer, so one side is made a std::string to compare the text and
        // not the addresses. Each format is recognised by its own marker.
        EXPECT_TRUE(contains(wide, extension == std::string(".plan") ? "\"fileType\": \"Plan\"" : "QGC WPL 110"));
        EXPECT_TRUE(contains(wide, "-120.6")) << wide;
        EXPECT_NE(wide, plain);
    }
    // Nothing but the missions and the index: no folder of work files is left behind.
    std::size_t entries = 0;
    // A regular file counts 1 and anything else 100, so one number checks both. Four .plan files,
    // four .waypoints files and index.csv give 9; a leftover folder would make it 109.
    for (const auto& entry : fs::directory_iterator(scratch_ / "missions"))
        entries += entry.is_regular_file() ? 1 : 100;
    EXPECT_EQ(entries, 9u);
}

// Names of files and folders alike, hidden ones included, sorted by character code. A leftover
// lock file therefore shows up in the comparisons, and a folder named "superseded-..." sorts after
// the other names used here.
std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Two layers of a GeoPackage number their features from 1 each: two fires with one id. The second
// is named and not planned; the first one's mission stays as it was written.
TEST_F(FireBatch, TwoFiresWithOneIdInTwoLayersKeepTheFirstMission) {
    // This test writes a file with GDAL itself before it reads one, so it cannot rely on
    // readOutput to have registered the drivers.
    GDALAllRegister();
    const std::string fires = (scratch_ / "two-layers.gpkg").string();
    {
        GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GPKG"), fires.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        ASSERT_NE(dataset, nullptr);
        OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr);
        OSRSetWellKnownGeogCS(wgs84, "WGS84");
        for (const auto& [name, longitude] :
             {std::pair<const char*, double>{"north", -120.6532}, std::pair<const char*, double>{"south", -120.7432}}) {
            OGRLayerH layer = GDALDatasetCreateLayer(dataset, name, wgs84, wkbPoint25D, nullptr);
            ASSERT_NE(layer, nullptr);
            OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint25D);
            OGR_G_SetPoint(point, 0, longitude, 38.7241, 612.0);
            // The feature takes over the geometry, so destroying the feature frees the point as
            // well; it must not be destroyed separately.
            OGR_F_SetGeometryDirectly(feature, point);
            EXPECT_EQ(OGR_L_CreateFeature(layer, feature), OGRERR_NONE);
            // Guards the premise: both layers have to give their first feature the id 1, or there
            // would be no clash to test.
            EXPECT_EQ(OGR_F_GetFID(feature), 1);
            OGR_F_Destroy(feature);
        }
        OSRDestroySpatialReference(wgs84);
        // Closing writes the GeoPackage out, which has to happen before the program opens it.
        GDALClose(dataset);
    }
    const std::string pattern = (scratch_ / "m" / "{fireId}.plan").string();
    const std::string mission = (scratch_ / "m" / "1.plan").string();
    const Outcome run = plan({"--fires", fires, "-o", pattern});
    EXPECT_EQ(run.status, 1) << run.err;
    // Rows are counted across the layers, so the south layer's only feature is row 2 although its
    // id is 1. That is how the message tells the two fires apart.
    EXPECT_TRUE(contains(run.err,
                         "two-layers.gpkg: row 2 (fireId 1): not planned: fireId 1 is taken by an earlier "
                         "fire, whose mission " +
                             mission + " is kept"))
        << run.err;
    EXPECT_FALSE(contains(run.err, "row 1 (fireId 1)")) << run.err;
    const std::string kept = readFile(mission);
    // The loop reaches 60 m, about 0.0007 degrees, either side of the fire, and the base lies at
    // -120.7001. So -120.653 can only come from the north fire and -120.743 only from the south
    // one.
    EXPECT_TRUE(contains(kept, "-120.653")) << kept;
    EXPECT_FALSE(contains(kept, "-120.743")) << kept;
    EXPECT_EQ(filesIn(scratch_ / "m"), (std::vector<std::string>{"1.plan", "index.csv"}));
}

TEST_F(FireBatch, MissionFolderIsMadeIndexedAndHoldsOnlyThisRunsMissions) {
    const std::string fires = file("hotspots.csv", kHotspots);
    // Neither level of this folder exists yet; the program has to make both.
    const fs::path folder = scratch_ / "season" / "missions";
    const std::string pattern = (folder / "{fireId}.plan").string();
    const Outcome first = plan({"--fires", fires, "-o", pattern, "--fire-height", "12.5"});
    EXPECT_EQ(first.status, 1) << first.err;
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"1.plan", "4.plan", "5.plan", "6.plan", "index.csv"}));
    const std::string index = readFile(folder / "index.csv");
    EXPECT_TRUE(contains(index, "fireId,row,file,status,reason,flightTime,clearance,warnings\n")) << index;
    EXPECT_TRUE(contains(index, "\n1,1,1.plan,planned,,")) << index;
    // A refused fire keeps its row in the index with the file column empty. The reason holds
    // quotation marks and a comma, so it is quoted and its inner quotation marks are doubled, as
    // CSV requires.
    EXPECT_TRUE(contains(index, "\n2,2,,not planned,\"has latitude \"\"north\"\", which is not a number\",,,\n"))
        << index;

    // Files that only look alike, and an operator's own, stay where they are.
    for (const char* name : {"007.plan", "4.plan.bak", "4.waypoints", "notes.txt"}) writeFile(folder / name, "x");
    // A stricter run refuses fire 4 (its loop is too wide) and fire 1 is no longer in the list.
    std::string fewer = kHotspots;
    // Cuts the first data row out whole, line break included, so that the rows after it move up by
    // one.
    fewer.replace(fewer.find("2026-08-01,h,38.7241"), std::string("2026-08-01,h,38.7241,12.5,-120.6532,,\n").size(),
                  "");
    const std::string second = file("fewer.csv", fewer);
    const Outcome stricter = plan({"--fires", second, "-o", pattern, "--fire-height", "12.5"});
    EXPECT_EQ(stricter.status, 1) << stricter.err;
    std::vector<std::string> after = filesIn(folder);
    // Four planted files, the new missions 3, 4 and 5, index.csv and one folder for the earlier
    // missions.
    ASSERT_EQ(after.size(), 9u) << stricter.err;
    // The folder's name sorts last. It carries the time of the run, so it is checked by its prefix
    // and taken off the list before the rest is compared with fixed names.
    const std::string aside = after.back();
    EXPECT_EQ(aside.rfind("superseded-", 0), 0u) << aside;
    after.pop_back();
    // The rows moved up by one: fires 4, 5, 6 are now rows (and ids) 3, 4, 5.
    EXPECT_EQ(after, (std::vector<std::string>{"007.plan", "3.plan", "4.plan", "4.plan.bak", "4.waypoints", "5.plan",
                                               "index.csv", "notes.txt"}));
    // Only missions whose names this run did not write again are moved. The names 4.plan and
    // 5.plan are used again, now for what were fires 5 and 6, and are replaced in place.
    EXPECT_EQ(filesIn(folder / aside), (std::vector<std::string>{"1.plan", "6.plan"}));
    EXPECT_TRUE(contains(stricter.err, "moved 2 missions this run did not plan (1.plan, 6.plan) aside into " +
                                           (folder / aside).string()))
        << stricter.err;
}

// A file named as this second's folder for earlier missions keeps its name; the missions go to
// the next free one, and the run ends as it would have.
TEST_F(FireBatch, AFileNamedAsTheSupersededFolderIsPassedOver) {
    const fs::path folder = scratch_ / "missions";
    const std::string pattern = (folder / "{fireId}.plan").string();
    ASSERT_EQ(plan({"--fires", file("six.csv", kHotspots), "-o", pattern, "--fire-height", "12.5"}).status, 1);
    // Every second the next run may take, so that it meets one whenever it ends.
    std::vector<std::string> planted;
    // Plants one file for each second from now to 30 seconds ahead, 31 in all, since the second in
    // which the run will name its folder cannot be known. The run has to end within that time to
    // meet one of them.
    for (std::time_t second = std::time(nullptr), last = second + 30; second <= last; ++second) {
        std::tm utc{};
        gmtime_r(&second, &utc);
        char stamp[32];
        // The pattern must match the program's own naming exactly, in UTC. A name such as
        // superseded-20260803T101500Z has 27 characters and fits the buffer with its end mark.
        std::strftime(stamp, sizeof stamp, "superseded-%Y%m%dT%H%M%SZ", &utc);
        writeFile(folder / stamp, "an operator's notes");
        planted.emplace_back(stamp);
    }
    std::string fewer = kHotspots;
    // Drops the last row only, so rows 1 to 5 keep their ids and 6.plan is the one mission left
    // over.
    fewer.erase(fewer.find("2026-08-03,h,38.7000"));
    const Outcome second = plan({"--fires", file("five.csv", fewer), "-o", pattern, "--fire-height", "12.5"});
    EXPECT_EQ(second.status, 1) << second.err;
    std::string aside;
    for (const std::string& name : filesIn(folder)) {
        // The planted names start the same way but are regular files, so asking for a directory
        // finds the one the run made.
        if (name.rfind("superseded-", 0) == 0 && fs::is_directory(folder / name)) aside = name;
    }
    ASSERT_FALSE(aside.empty()) << second.err;
    EXPECT_EQ(aside.substr(aside.size() - 2), "-2");
    EXPECT_EQ(filesIn(folder / aside), std::vector<std::string>{"6.plan"});
    EXPECT_TRUE(
        contains(second.err, "moved 1 missions this run did not plan (6.plan) aside into " + (folder / aside).string()))
        << second.err;
    for (const std::string& name : planted) EXPECT_EQ(readFile(folder / name), "an operator's notes") << name;
    EXPECT_TRUE(contains(readFile(folder / "index.csv"), "\n5,5,5.plan,planned,"));
}

// One run at a time in a missions' folder: a second is refused naming the process that holds it,
// and touches nothing there; the first then finds every mission its index names.
TEST_F(FireBatch, ASecondRunIntoAHeldFolderIsRefusedNamingTheHolder) {
    const fs::path folder = scratch_ / "missions";
    const std::string pattern = (folder / "{fireId}.plan").string();
    std::ostringstream many;
    many << "lon,lat,height\n";
    // 300 usable fires, so the ids run from 1 to 300 and the planted 301.plan and 302.plan belong
    // to no fire of this list.
    for (int i = 0; i < 300; ++i) many << -120.66 - 0.0001 * i << ",38.72," << 600 + i % 50 << "\n";
    const std::string fires = file("many.csv", many.str());
    const std::string few = file("few.csv", kHotspots);
    // Missions of an earlier run that the second would move aside if it went on.
    fs::create_directories(folder);
    for (const char* old : {"301.plan", "302.plan"}) writeFile(folder / old, "an earlier mission");

    // This process holding the folder, as a run would.
    {
        const int lock = open((folder / ".firepoint-plan.lock").c_str(), O_RDWR | O_CREAT, 0644);
        ASSERT_GE(lock, 0);
        // Zeroed, so l_start and l_len are 0 and the lock covers the whole file. Such a lock
        // belongs to the process and is not inherited by a child, so the program started below
        // meets it as another process's lock.
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        ASSERT_EQ(fcntl(lock, F_SETLK, &whole), 0);
        const Outcome refused = plan({"--fires", few, "-o", pattern, "--fire-height", "12.5"});
        // Closing any descriptor of the file drops this process's lock on it. The lock file must
        // therefore not be opened and closed here before the run has ended, and it has to be
        // closed before the second part needs the folder free.
        close(lock);
        EXPECT_EQ(refused.status, 2);
        EXPECT_TRUE(contains(refused.err, "cannot hold the folder " + folder.string() +
                                              ": another run writes its missions there (process " +
                                              std::to_string(getpid()) + ", which holds .firepoint-plan.lock)"))
            << refused.err;
        // The refused run wrote neither a mission nor an index and moved nothing. The lock file
        // stays because this test made it, so the next run also shows that a lock file nobody
        // holds does not stop it.
        EXPECT_EQ(filesIn(folder), (std::vector<std::string>{".firepoint-plan.lock", "301.plan", "302.plan"}));
    }

    // Two runs of the program.
    Outcome second;
    pid_t first = 0;
    const Outcome firstRun = firepoint::testing::runProgramWhile(
        kProgram,
        {"--mission", (scratch_ / "template.json").string(), "--fires", fires, "-o", pattern, "--threads", "1"}, {},
        scratch_, [&](pid_t child) {
            first = child;
            const std::string holder = std::to_string(child) + "\n";
            // Waits up to 10 seconds for the first run to write its process number into the lock
            // file. The file already exists from the part above, so its existence alone would not
            // show that the folder is held.
            for (int wait = 0; wait < 2000 && readFile(folder / ".firepoint-plan.lock") != holder; ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // Runs to its end inside the callback, while the first run still holds the folder; one
            // thread and 300 fires keep that run busy meanwhile.
            second = plan({"--fires", few, "-o", pattern, "--fire-height", "12.5"});
        });
    EXPECT_EQ(firstRun.status, 0) << firstRun.err;
    EXPECT_EQ(second.status, 2) << second.err;
    EXPECT_TRUE(contains(second.err, "(process " + std::to_string(first) + ", which holds")) << second.err;
    // Every mission the first run's index names is there, and the earlier ones are aside.
    std::istringstream index(readFile(folder / "index.csv"));
    std::string row;
    std::getline(index, row);
    int named = 0;
    for (; std::getline(index, row); ++named) {
        // Cuts the row after its second comma: in "1,1,1.plan,planned," the commas stand at 1 and
        // 3, so the text from 4 on starts with "1.plan". The next line ends it at the following
        // comma.
        const std::string file = row.substr(row.find(',', row.find(',') + 1) + 1);
        EXPECT_TRUE(fs::exists(folder / file.substr(0, file.find(',')))) << row;
    }
    // One row per fire, so an index cut short would not pass just because the files it names
    // exist.
    EXPECT_EQ(named, 300);
    EXPECT_FALSE(fs::exists(folder / "301.plan"));
    EXPECT_FALSE(fs::exists(folder / ".firepoint-plan.lock"));
}

TEST_F(FireBatch, WarningsOfOneKindAreCountedAfterTheFirstFewAndLoggedWhole) {
    std::ostringstream csv;
    csv << "n,lon,lat\n";
    // Every fourth row has a latitude that is no number, 10 in all, and the other 30 have 95,
    // which is out of range: two kinds of refusal, mixed through the list.
    for (int i = 0; i < 40; ++i) csv << i << "," << -120.6 - 0.001 * i << "," << (i % 4 == 0 ? "x" : "95") << "\n";
    const fs::path output = scratch_ / "routes.csv";
    const Outcome run = plan({"--fires", file("bad.csv", csv.str()), "-o", output.string(), "--fire-height", "1"});
    EXPECT_EQ(run.status, 1);
    // Three of each of the two kinds, then a summary line and a line per kind.
    std::vector<std::string> lines;
    std::istringstream err(run.err);
    for (std::string line; std::getline(err, line);) lines.push_back(line);
    // Three messages of each kind, the summary and one line per kind: 3 + 3 + 1 + 2. The summary
    // is therefore lines[6].
    ASSERT_EQ(lines.size(), 9u) << run.err;
    EXPECT_EQ(lines[6],
              "firepoint-plan: 40 fires not planned, of 2 kinds; the first 3 of each are above, every one in " +
                  output.string() + ".log:")
        << run.err;
    EXPECT_EQ(lines[7], "firepoint-plan:        10 x has latitude \"...\", which is not a number") << run.err;
    // Messages are grouped by their wording with the values masked, numbers as # and quoted text
    // as "...", so rows that differ only in their values count as one kind.
    EXPECT_EQ(lines[8], "firepoint-plan:        30 x has latitude #, outside (#, #)") << run.err;
    const std::string log = readFile(output.string() + ".log");
    // The log holds one line for each refused fire and no summary.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 40) << log;
    EXPECT_TRUE(contains(log, "bad.csv: row 40 (fireId 40): not planned: has latitude 95, outside (-90, 90)\n")) << log;
}

// A route CSV opens as points in WGS 84, with its columns' types, without any open option: GDAL
// (and QGIS through it) reads the .csvt and .prj written beside it. Every row carries the flight
// time, which a table without a line has nowhere else.
TEST_F(FireBatch, RouteCsvOpensAsPointsWithTypesAndFlightTimeOnEveryRow) {
    const fs::path batch = scratch_ / "routes.csv";
    const fs::path single = scratch_ / "one.csv";
    EXPECT_EQ(plan({"--fires", file("hotspots.csv", kHotspots), "-o", batch.string(), "--fire-height", "12.5"}).status,
              1);
    // Inserts a fire right after the template's opening brace, which turns the template into a
    // complete mission for a single route.
    writeFile(scratch_ / "mission.json", std::string(kTemplate).replace(1, 0, "\"fire\": [-120.6532, 38.7241, 612],"));
    EXPECT_EQ(runProgram(kProgram, {(scratch_ / "mission.json").string(), "-o", single.string()}, {}, scratch_).status,
              0);
    for (const auto& [path, routes] : {std::pair{batch, 4}, std::pair{single, 1}}) {
        SCOPED_TRACE(path.filename().string());
        EXPECT_TRUE(fs::exists(fs::path(path).replace_extension(".csvt")));
        GDALAllRegister();
        // Opened without options, unlike in readOutput, because the point is what a reader finds
        // with no help.
        GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        ASSERT_NE(dataset, nullptr);
        OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
        EXPECT_EQ(OGR_L_GetGeomType(layer), wkbPoint25D);
        OGRSpatialReferenceH srs = OGR_L_GetSpatialRef(layer);
        ASSERT_NE(srs, nullptr);
        EXPECT_STREQ(OSRGetAuthorityCode(srs, nullptr), "4326");
        OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
        // GDAL's CSV reader gives every column as text unless told otherwise, so these types show
        // that the .csvt was read.
        EXPECT_EQ(OGR_Fld_GetType(OGR_FD_GetFieldDefn(definition, OGR_FD_GetFieldIndex(definition, "motionType"))),
                  OFTInteger64);
        EXPECT_EQ(OGR_Fld_GetType(OGR_FD_GetFieldDefn(definition, OGR_FD_GetFieldIndex(definition, "arrivalTime"))),
                  OFTReal);
        const int flightTime = OGR_FD_GetFieldIndex(definition, "flightTime");
        ASSERT_GE(flightTime, 0);
        std::map<double, int> rowsPerFlightTime;
        OGR_L_ResetReading(layer);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            EXPECT_TRUE(OGR_F_IsFieldSetAndNotNull(feature, flightTime));
            // Counts rows under the exact value. The eleven rows of a route must agree to the last
            // digit to share a key, and the four fires lie at different distances from the base,
            // so each brings a flight time of its own.
            ++rowsPerFlightTime[OGR_F_GetFieldAsDouble(feature, flightTime)];
            OGRGeometryH point = OGR_F_GetGeometryRef(feature);
            ASSERT_NE(point, nullptr);
            EXPECT_NEAR(OGR_G_GetX(point, 0), -120.65, 0.1);
            // Even the batch's low ground gives 12.5 + 150 = 162.5 m, so a height that was lost
            // and read as 0 fails here.
            EXPECT_GT(OGR_G_GetZ(point, 0), 100.0);
            OGR_F_Destroy(feature);
        }
        GDALClose(dataset);
        // One flight time for the eleven rows of each route.
        EXPECT_EQ(rowsPerFlightTime.size(), static_cast<std::size_t>(routes));
        for (const auto& [seconds, rows] : rowsPerFlightTime) {
            EXPECT_GT(seconds, 1200.0);
            EXPECT_EQ(rows, 11);
        }
    }
}

TEST_F(FireBatch, UsageAndInputErrorsStopBeforeAnyOutput) {
    const std::string fires = file("hotspots.csv", kHotspots);
    const std::string out = (scratch_ / "routes.geojson").string();
    const std::string mission = (scratch_ / "template.json").string();
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // Each case pairs a full command line with a part of the message it must produce. They cover
    // missing partners of --fires, output names that do not suit a batch, bad numbers, and inputs
    // that cannot be opened.
    const Case cases[] = {
        {{"--fires", fires, "-o", out}, "--fires needs --mission TEMPLATE.json"},
        {{"--fires", fires, "--mission", mission}, "--fires needs -o OUT"},
        {{"--fires", fires, "--mission", mission, "-o", (scratch_ / "r.plan").string()},
         "a MAVLink mission holds one route"},
        {{"--fires", fires, "--mission", mission, "-o", (scratch_ / "{fireId}.geojson").string()},
         "{fireId} names one MAVLink mission per fire"},
        {{"--fires", fires, "--mission", mission, "-o", (scratch_ / "{fireId}" / "m.plan").string()},
         "{fireId} goes in the file name, not in a folder"},
        {{"--fires", fires, "--mission", mission, "-o", out, "--threads", "0"},
         "--threads wants a whole number from 1"},
        {{"--fires", fires, "--mission", mission, "-o", out, "--threads", "2x"},
         "--threads wants a whole number from 1"},
        {{"--fires", fires, "--mission", mission, "-o", out, "--min-clearance", "20"}, "--min-clearance needs --dem"},
        {{"--fires", fires, "--mission", mission, "-o", out, mission}, "with --fires the mission is the template"},
        {{"--mission", mission, mission}, "--mission is the template of --fires"},
        {{"--fires", (scratch_ / "absent.csv").string(), "--mission", mission, "-o", out}, "cannot read fires from "},
        {{"--fires", fires, "--mission", (scratch_ / "absent.json").string(), "-o", out}, "absent.json: cannot open"},
        {{"--fires", fires, "--mission", mission, "-o", out, "--dem", (scratch_ / "absent.tif").string()},
         "terrain model " + (scratch_ / "absent.tif").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Called directly, since plan() would add a --mission that some of these cases must lack.
        const Outcome run = runProgram(kProgram, c.arguments, {}, scratch_);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(contains(run.err, "firepoint-plan: ") && contains(run.err, c.message)) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(FireBatch, TemplateFireAndMisspeltOverridesAreWarnedAbout) {
    std::string withFire = kTemplate;
    // Replacing zero characters inserts the fire in front of "name". Writing the result over the
    // fixture's template.json makes plan() use it.
    withFire.replace(withFire.find("\"name\""), 0, "\"fire\": [-120.6532, 38.7241, 612.0], ");
    writeFile(scratch_ / "template.json", withFire);
    const std::string fires = file("f.csv", "lat,lon,RectWidth\n38.7241,-120.6532,300\n38.7,-120.6,200\n");
    const Outcome run = plan({"--fires", fires, "-o", (scratch_ / "r.geojson").string()});
    // The lack of heights concerns the whole list, so the run is refused with 2 before it looks at
    // a row, instead of ending with 1 and a refusal for each fire.
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_TRUE(contains(run.err, "template.json: /fire: warning: not used; every fire comes from ")) << run.err;
    EXPECT_TRUE(
        contains(run.err, "f.csv: warning: column \"RectWidth\" differs from the target property \"rectWidth\""))
        << run.err;
    // No height is invented: a hot-spot list without a height column and neither a terrain nor
    // a stated height plans nothing, and says so once, before any output, not once per row.
    const std::string hint =
        "f.csv has no height column (height, elevation, altitude, alt or z): give --dem FILE to take its fires' "
        "ground heights from the terrain, or --fire-height METRES to state them";
    const std::size_t first = run.err.find(hint);
    EXPECT_NE(first, std::string::npos) << run.err;
    // Searching again from one character further on must find nothing, which proves that the hint
    // appears exactly once.
    EXPECT_EQ(run.err.find(hint, first + 1), std::string::npos) << run.err;
    EXPECT_FALSE(contains(run.err, "row 1")) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(scratch_ / "r.geojson"));
}

}  // namespace
