// Fire lists whose columns are named or filled as real lists are, and break writers that take
// them as they come: names that are not XML, numbers no format has a word for. Every output
// is read back by its real clients (xmllint, OGR).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "ScratchFolderTest.h"
#include "VectorFileReader.h"

namespace {

namespace fs = std::filesystem;
using firepoint::testing::Outcome;
using firepoint::testing::readFile;
using firepoint::testing::readVectorFile;
using firepoint::testing::runProgram;
using firepoint::testing::writeFile;

const std::string kProgram = FIREPOINT_PLAN_PROGRAM;

constexpr char kTemplate[] = R"({"origin": [-120.7001, 38.6952, 540.0], "destination": [-120.7001, 38.6952, 540.0],
  "relativeHeight": 150, "vehicle": {"minTurnAngle": 30}})";

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

class HostileColumns : public firepoint::testing::ScratchFolderTest {
protected:
    Outcome plan(const fs::path& fires, const fs::path& output) {
        writeFile(scratch_ / "template.json", kTemplate);
        return runProgram(kProgram,
                          {"--fires", fires.string(), "--mission", (scratch_ / "template.json").string(),
                           "--fire-height", "600", "-o", output.string()},
                          {}, scratch_);
    }
};

TEST_F(HostileColumns, NamesAreMadeFitForXmlAndSaidOnce) {
    writeFile(scratch_ / "fires.csv",
              "latitude,longitude,confidence (%),date/time,R&D,<b>,1st,acq_date\n"
              "38.7241,-120.6532,80,2026-08-01 10:00,x&y,bold,7,2026-08-01\n"
              "38.7300,-120.6400,95,2026-08-01 11:00,a<b,plain,8,2026-08-02\n");
    struct Case {
        const char* output;
        // Each column's name as OGR reads it back from the file, in the order of the header.
        std::vector<std::string> names;
        std::vector<std::string> renames;  // each said exactly once on stderr
    };
    const Case cases[] = {
        {"routes.gpx",
         {"ogr_confidence", "ogr_date-time", "ogr_R-D", "ogr_b", "ogr_f-1st", "ogr_acq_date"},
         {"column \"confidence (%)\" is written to GPX as \"confidence\"",
          "\"date/time\" is written to GPX as \"date-time\"", "\"R&D\" is written to GPX as \"R-D\"",
          "\"<b>\" is written to GPX as \"b\"", "\"1st\" is written to GPX as \"f-1st\""}},
        {"routes.kml",
         {"confidence (%)", "date/time", "R_D", "_b_", "1st", "acq_date"},
         {"column \"R&D\" is written to KML as \"R_D\"", "\"<b>\" is written to KML as \"_b_\""}},
    };
    const std::vector<std::vector<std::string>> values = {
        {"80", "2026-08-01 10:00", "x&y", "bold", "7", "2026-08-01"},
        {"95", "2026-08-01 11:00", "a<b", "plain", "8", "2026-08-02"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const fs::path output = scratch_ / c.output;
        const Outcome outcome = plan(scratch_ / "fires.csv", output);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        for (const std::string& rename : c.renames) EXPECT_EQ(occurrences(outcome.err, rename), 1u) << outcome.err;
        const std::string lint = std::string(FIREPOINT_XMLLINT) + " --noout '" + output.string() + "' 2>/dev/null";
        EXPECT_EQ(std::system(lint.c_str()), 0) << readFile(output);
        const auto read = readVectorFile(output);
        ASSERT_TRUE(read.opened);
        // The first point of each fire's route: every value under its name, as written.
        std::vector<const firepoint::testing::FeatureRead*> firsts;
        for (const auto* point : read.ofType(wkbPoint)) {
            // GPX's route points repeat the waypoints, with the same values.
            if (point->layer == "route_points") continue;
            if (point->field("index") == "0" || point->field("ogr_index") == "0") firsts.push_back(point);
        }
        ASSERT_EQ(firsts.size(), 2u);
        for (std::size_t fire = 0; fire < 2; ++fire) {
            for (std::size_t column = 0; column < c.names.size(); ++column) {
                EXPECT_EQ(firsts[fire]->field(c.names[column]), values[fire][column]) << c.names[column];
            }
        }
    }
}

TEST_F(HostileColumns, NumbersNoFormatHasAWordForAreNull) {
    // GDAL's GeoJSON reader takes NaN and Infinity; the list's "frp" column is a real.
    writeFile(scratch_ / "fires.geojson", R"({"type": "FeatureCollection", "features": [
      {"type": "Feature", "properties": {"frp": NaN, "power": 1.5},
       "geometry": {"type": "Point", "coordinates": [-120.6532, 38.7241, 612.0]}},
      {"type": "Feature", "properties": {"frp": Infinity, "power": -Infinity},
       "geometry": {"type": "Point", "coordinates": [-120.6400, 38.7300, 615.0]}},
      {"type": "Feature", "properties": {"frp": 2.25, "power": 3.0},
       "geometry": {"type": "Point", "coordinates": [-120.6300, 38.7400, 618.0]}}]})");
    const std::regex nonFinite("(^|[^a-z])(-?nan|-?inf(inity)?)([^a-z]|$)", std::regex::icase);
    for (const char* name : {"routes.geojson", "routes.csv", "routes.kml", "routes.gpx", "routes.gpkg"}) {
        SCOPED_TRACE(name);
        const fs::path output = scratch_ / name;
        const Outcome outcome = plan(scratch_ / "fires.geojson", output);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        if (fs::path(name).extension() != ".gpkg") {
            EXPECT_FALSE(std::regex_search(readFile(output), nonFinite)) << readFile(output).substr(0, 2000);
        }
        const auto read = readVectorFile(output);
        ASSERT_TRUE(read.opened);
        std::vector<std::string> frp;
        std::vector<std::string> power;
        // A CSV's points may be rows without a geometry to OGR, its nulls empty cells.
        const bool csv = fs::path(name).extension() == ".csv";
        for (const firepoint::testing::FeatureRead& feature : read.features) {
            const firepoint::testing::FeatureRead* point = &feature;
            if (point->geometry != wkbPoint && point->geometry != wkbNone) continue;
            if (point->layer == "route_points") continue;
            if (point->field("index") != "0" && point->field("ogr_index") != "0") continue;
            const bool gpx = fs::path(name).extension() == ".gpx";
            // A CSV's null is an empty cell, which OGR reads as empty text.
            const auto value = [&](const std::string& field) {
                const std::string text = point->field(gpx ? "ogr_" + field : field);
                return csv && text.empty() ? std::string("(null)") : text;
            };
            frp.push_back(value("frp"));
            power.push_back(value("power"));
        }
        EXPECT_EQ(frp, (std::vector<std::string>{"(null)", "(null)", "2.25"}));
        EXPECT_EQ(power, (std::vector<std::string>{"1.5", "(null)", "3"}));
        // GeoJSON says null where the value is unknown, not nothing: 11 points, the route line and
        // the whole flight's line of each of two fires.
        if (fs::path(name).extension() == ".geojson") {
            EXPECT_EQ(occurrences(readFile(output), "\"frp\": null"), 26u);
        }
    }
}

TEST_F(HostileColumns, EveryColumnIsReadOrTheListRefusedWithTheLimit) {
    struct Case {
        int columns;  // before the position columns, which come last
        int status;
        const char* phrase;  // on stderr; empty for none
    };
    const Case cases[] = {
        {2500, 0, ""},
        {10005, 2, "wide.csv: refused: it has 10007 columns, more than the 10000 a planner reads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        std::string header;
        std::string row;
        for (int i = 0; i < c.columns; ++i) {
            header += "c" + std::to_string(i) + ",";
            row += std::to_string(i) + ",";
        }
        writeFile(scratch_ / "wide.csv", header + "latitude,longitude\n" + row + "38.7241,-120.6532\n");
        const Outcome outcome = plan(scratch_ / "wide.csv", scratch_ / "routes.geojson");
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        EXPECT_NE(outcome.err.find(c.phrase), std::string::npos) << outcome.err;
        if (c.status != 0) continue;
        const auto read = readVectorFile(scratch_ / "routes.geojson");
        ASSERT_FALSE(read.features.empty());
        EXPECT_EQ(read.features.front().field("c" + std::to_string(c.columns - 1)), std::to_string(c.columns - 1));
    }
}

// SQLite's column limit is told as a limit, before anything is written, not as GDAL's CREATE TABLE
// statements of thousands of columns; the GeoJSON of the same list is written.
TEST_F(HostileColumns, AListWiderThanAGeoPackageTableIsRefusedWithTheLimit) {
    std::string header;
    std::string row;
    for (int i = 0; i < 2000; ++i) {
        header += "c" + std::to_string(i) + ",";
        row += "1,";
    }
    writeFile(scratch_ / "wide.csv", header + "latitude,longitude\n" + row + "38.7241,-120.6532\n");
    const Outcome refused = plan(scratch_ / "wide.csv", scratch_ / "routes.gpkg");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("cannot write " + (scratch_ / "routes.gpkg").string() +
                               ": a GeoPackage table holds at most 2000 columns (SQLite's limit)"),
              std::string::npos)
        << refused.err.substr(0, 2000);
    EXPECT_EQ(refused.err.find("CREATE TABLE"), std::string::npos) << refused.err.substr(0, 2000);
    EXPECT_LT(refused.err.size(), 2000u);
    EXPECT_FALSE(fs::exists(scratch_ / "routes.gpkg"));
    EXPECT_EQ(plan(scratch_ / "wide.csv", scratch_ / "routes.geojson").status, 0);
}

}  // namespace
