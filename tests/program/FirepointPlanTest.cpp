// Drives the built firepoint-plan as a user does and reads its outputs back with OGR.
#include <cpl_conv.h>
#include <fcntl.h>
#include <gdal.h>
#include <ogr_api.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ProgramRunner.h"
#include "ScratchFolderTest.h"
#include "VectorFileReader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using firepoint::testing::Outcome;
using firepoint::testing::readFile;
using firepoint::testing::runProgram;
using firepoint::testing::writeFile;

// These paths come from preprocessor macros, so they are fixed when the test is compiled. The
// tests use them as string literals, and changing the program or the examples folder means
// compiling again with other definitions.
const std::string kProgram = FIREPOINT_PLAN_PROGRAM;
const std::string kModule = FIREPOINT_MODULE;
const std::string kExamples = FIREPOINT_EXAMPLES_DIR;

// Names in the order of the table rows for a clockwise loop entered at topCor, which is what the
// Sierra example gives. A mission with another entry or direction has another order, so compare
// only Sierra rows against this list.
constexpr const char* kRouteNames[] = {"preCor",    "fireCor", "topCor",  "rtCor", "rightCor",  "rbCor",
                                       "bottomCor", "lbCor",   "leftCor", "ltCor", "topCor_End"};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The table rows: lines that start with the point's index.
std::vector<std::vector<std::string>> tableRows(const std::string& out) {
    // Rows are recognised by a leading digit alone, so any other output line that starts with a
    // digit would count as a row. Cells are split at white space, so a cell that contained a blank
    // would shift the columns after it. The cast to unsigned char is needed because isdigit is
    // undefined for negative char values.
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string word; words >> word;) row.push_back(word);
        rows.push_back(row);
    }
    return rows;
}

// The newline put before the label ties the match to the start of a line, so "entry" cannot match
// inside a longer line, but a label on the very first line is not found either. The 3 skips the
// newline, the colon and the blank: for "entry" the value starts 5 + 3 = 8 characters after the
// newline. If no newline follows, the count stays huge and substr runs to the end of the text. A
// missing label gives an empty string.
std::string valueAfter(const std::string& out, const std::string& label) {
    const std::size_t at = out.find("\n" + label + ": ");
    if (at == std::string::npos) return "";
    const std::size_t start = at + label.size() + 3;
    return out.substr(start, out.find('\n', start) - start);
}

class FirepointPlan : public firepoint::testing::ScratchFolderTest {
protected:
    Outcome plan(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
        return runProgram(kProgram, arguments, environment, scratch_);
    }

    // A copy of the Sierra example with `from` replaced by `to`.
    std::string missionWith(const std::string& from, const std::string& to, const std::string& name = "m.json") {
        // Only the first occurrence of the text is replaced. If it is absent, the test is marked
        // as failed but an unchanged copy is still written. EXPECT is used because the ASSERT
        // macros need a function that returns void. Calls with the default name write to the same
        // m.json, so a later mission replaces an earlier one.
        std::string text = readFile(kExamples + "/sierra-foothills.json");
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        const fs::path path = scratch_ / name;
        writeFile(path, text);
        return path.string();
    }

    // Names in the scratch folder, hidden ones included, but not the run's own captures.
    std::vector<std::string> leftovers() const {
        // The mission copy is skipped under its default name only; a copy written under another
        // name would be listed. Directory iteration has no defined order, so compare the result
        // with a list of at most one name, or check just its size.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(scratch_)) {
            const std::string name = entry.path().filename().string();
            if (name != "m.json") names.push_back(name);
        }
        return names;
    }
};

TEST_F(FirepointPlan, ExamplesPlanWithTheModuleFoundBesideTheProgram) {
    struct Case {
        const char* file;
        const char* entry;
        const char* direction;
    };
    const Case cases[] = {
        {"sierra-foothills.json", "topCor", "clockwise"},
        {"alpine-ridge-ccw.json", "rightCor", "counter-clockwise"},
        {"chukotka-antimeridian.json", "leftCor", "clockwise"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Outcome run = plan({kExamples + "/" + c.file});
        ASSERT_EQ(run.status, 0) << run.err;
        const auto rows = tableRows(run.out);
        // This must stop the test on failure, because rows 2 and 10 are read by position below.
        ASSERT_EQ(rows.size(), 11u) << run.out;
        for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i][0], std::to_string(i));
        // Rows 0 and 1 come before the loop, so the entry corner is row 2. The loop closes at the
        // same corner, which appears again as row 10 with "_End" added: topCor gives topCor_End.
        EXPECT_EQ(rows[2][1], c.entry);
        EXPECT_EQ(rows[10][1], std::string(c.entry) + "_End");
        // A summary line that is missing yields an empty string, which fails these two comparisons
        // and makes the std::stod for the length throw. std::stod reads the leading number and
        // ignores a unit after it.
        EXPECT_EQ(valueAfter(run.out, "entry"), c.entry);
        EXPECT_EQ(valueAfter(run.out, "direction"), c.direction);
        // The loop alone is some hundreds of metres; the flight adds twice the way out.
        EXPECT_GT(std::stod(valueAfter(run.out, "length")), 8000.0) << run.out;
        // Warnings would show up here too, so the examples must plan without one.
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(FirepointPlan, TableHoldsThePlannersValues) {
    const Outcome run = plan({kExamples + "/sierra-foothills.json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto rows = tableRows(run.out);
    ASSERT_EQ(rows.size(), 11u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        // The columns are index, name, kind, longitude, latitude, height, motion type, orbit
        // radius, orbit time and photo type. The export test reads them by the same positions, so
        // a new or moved column has to be changed in both places.
        ASSERT_EQ(rows[i].size(), 10u);
        EXPECT_EQ(rows[i][1], kRouteNames[i]);
        // The side middles and the point over the fire take pictures.
        const bool acts = i == 1 || i == 2 || i == 4 || i == 6 || i == 8;
        EXPECT_EQ(rows[i][2], acts ? "Actpoint" : "Waypoint");
        EXPECT_EQ(rows[i][5], "762.00");  // 612 m fire + 150 m above it
    }
    // Cells are compared as text, so the formatting is checked as well as the value: a longitude
    // has seven decimals, a height two, and an attribute without a value is a single dash.
    EXPECT_EQ(rows[0][6], "128");
    EXPECT_EQ(rows[0][7], "-");
    EXPECT_EQ(rows[1][3], "-120.6532000");
    EXPECT_EQ(rows[1][4], "38.7241000");
    EXPECT_EQ(rows[1][9], "VL");
    EXPECT_EQ(rows[2][7], "30");  // the vehicle's minimum turn: the pre-turn angle is smaller
    EXPECT_EQ(rows[2][9], "VL;IR");
    EXPECT_EQ(rows[10][8], "1200");
}

TEST_F(FirepointPlan, ModuleChoiceAndItsFailures) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        int status;
        // Left empty where the run is expected to succeed; otherwise it is the start of the error
        // text after the program's name.
        std::string message;
    };
    const std::string mission = kExamples + "/sierra-foothills.json";
    const std::string missing = (scratch_ / "nowhere.so").string();
    // In the first case the environment names a missing module, and the run must still succeed
    // because --plugin wins over FIREPOINT_PLUGIN. The last case passes the mission file as the
    // module: it exists, but it is not a shared library. The "cannot open" messages stop after the
    // colon so that the reason given behind it, which can differ between systems, is not compared.
    const Case cases[] = {
        {{"--plugin", kModule, mission}, {"FIREPOINT_PLUGIN=" + missing}, 0, ""},
        {{mission}, {"FIREPOINT_PLUGIN=" + kModule}, 0, ""},
        {{mission}, {"FIREPOINT_PLUGIN=" + missing}, 2, "cannot open planner module " + missing + ": "},
        {{"--plugin", missing, mission}, {}, 2, "cannot open planner module " + missing + ": "},
        {{"--plugin", FIREPOINT_NO_REGISTER_MODULE, mission},
         {},
         2,
         std::string("planner module ") + FIREPOINT_NO_REGISTER_MODULE + " has no function Register_Firepoint"},
        {{"--plugin", FIREPOINT_REGISTERS_NOTHING_MODULE, mission},
         {},
         2,
         std::string("planner module ") + FIREPOINT_REGISTERS_NOTHING_MODULE +
             ": Register_Firepoint registered no \"Firepoint\" driver"},
        {{"--plugin", mission, mission}, {}, 2, "cannot open planner module " + mission + ": "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome run = plan(c.arguments, c.environment);
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.status == 0) {
            // The full table proves that the chosen module really planned the route, which the
            // exit status alone would not.
            EXPECT_EQ(tableRows(run.out).size(), 11u);
        } else {
            EXPECT_TRUE(contains(run.err, "firepoint-plan: " + c.message)) << run.err;
            EXPECT_EQ(run.out, "");
        }
    }
}

TEST_F(FirepointPlan, MissionFileErrorsNameFileAndPlace) {
    struct Case {
        std::string from;
        std::string to;
        std::string message;
    };
    // The replacements cover broken syntax, a wrong type, a value out of range and a wrong
    // structure. Syntax errors are placed by line and column: with two blanks of indentation, the
    // stray comma after "origin": [ is character 14. The other errors are placed by a JSON
    // pointer, where /fire/1 is the second element of the fire array.
    const Case cases[] = {
        {"\"origin\": [", "\"origin\": [,", "m.json:3:14: JSON syntax error"},
        {"38.7241", "\"38.7241\"", "m.json: /fire/1: expected a number (latitude, degrees)"},
        {"38.7241", "95", "m.json: /fire/1: latitude 95 is outside (-90, 90)"},
        {"\"vehicle\": { \"minTurnAngle\": 30, \"endurance\": 120 }", "\"vehicle\": 30",
         "m.json: /vehicle: expected an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const std::string mission = missionWith(c.from, c.to);
        // An output file is asked for so that the leftovers check at the end can show that a
        // rejected mission creates none.
        const Outcome run = plan({mission, "-o", (scratch_ / "route.geojson").string()});
        EXPECT_EQ(run.status, 2);
        // Joining the message to the folder gives the full path of m.json followed by the rest of
        // the message. This works while the message is relative; one that began with a slash would
        // replace the folder instead of being added to it.
        EXPECT_TRUE(contains(run.err, "firepoint-plan: " + (scratch_ / c.message).string())) << run.err;
        EXPECT_EQ(run.out, "");
    }
    const Outcome absent = plan({(scratch_ / "absent.json").string()});
    EXPECT_EQ(absent.status, 2);
    EXPECT_TRUE(contains(absent.err, "absent.json: cannot open: No such file or directory")) << absent.err;
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(FirepointPlan, EmptyRouteExitsOneWithTheReasonAndWritesNothing) {
    const fs::path route = scratch_ / "route.geojson";
    const fs::path preview = scratch_ / "route.svg";
    // A file from an earlier run stands at the output path, while the preview does not exist yet.
    // That lets the end of the test check both that an existing file is kept and that a new one is
    // not created.
    writeFile(route, "previous");

    const Outcome polygon = plan({kExamples + "/polygon-fire.json", "-o", route.string(), "--svg", preview.string()});
    // Status 1 means that the mission was read but gave no route; mission file, module and usage
    // errors give 2.
    EXPECT_EQ(polygon.status, 1);
    EXPECT_TRUE(contains(polygon.err, "polygon-fire.json: no route: the fire is a polygon, not a single point"))
        << polygon.err;
    EXPECT_EQ(polygon.out, "");

    // A property the planner cannot read fails inside the planner, which says so through GDAL.
    const Outcome failing = plan({missionWith("\"rectWidth\": 120", "\"rectWidth\": \"wide\""), "-o", route.string(),
                                  "--svg", preview.string()});
    // The width given as text is still valid JSON, and the run gets as far as the planner, hence 1
    // and not 2. The error output must hold both the planner's own message and the program's line
    // that names the file and the property.
    EXPECT_EQ(failing.status, 1);
    EXPECT_TRUE(contains(failing.err, "firepoint-plan: planner: ")) << failing.err;
    EXPECT_TRUE(contains(failing.err, " [Failure] -> ")) << failing.err;
    EXPECT_TRUE(contains(failing.err, "in vek::qor::msn::FirepointPlanner::planNormalRoute")) << failing.err;
    EXPECT_TRUE(contains(failing.err, "m.json: /properties/rectWidth: no route: the planner failed: ")) << failing.err;
    EXPECT_TRUE(contains(failing.err, "wide")) << failing.err;

    EXPECT_EQ(readFile(route), "previous");
    EXPECT_FALSE(fs::exists(preview));
    EXPECT_EQ(leftovers(), std::vector<std::string>{"route.geojson"});
}

TEST_F(FirepointPlan, UsageAndOutputErrorsLeaveNoFile) {
    const std::string mission = kExamples + "/sierra-foothills.json";
    // A regular file used as a parent folder makes the path below it impossible to create,
    // whatever rights the user running the test has.
    writeFile(scratch_ / "plain", "a file, not a folder");
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // The case with -o and --output shows that both spellings set one option, and the message
    // names the spelling met second. A lone -o at the end has no argument left to take as its
    // value. In the GeoPackage case the route can be written and only the preview path is bad,
    // which tests that the outputs appear together or not at all.
    const Case cases[] = {
        {{mission, "-o", (scratch_ / "route.shp").string()}, "cannot tell the format of "},
        {{}, "no mission file given"},
        {{mission, mission}, "one mission file at a time"},
        {{mission, "--frobnicate"}, "unknown option --frobnicate"},
        {{mission, "-o"}, "option -o needs a value"},
        {{mission, "-o", "a.kml", "--output=b.kml"}, "option --output given twice"},
        {{mission, "-o", (scratch_ / "plain" / "route.geojson").string()}, "cannot write "},
        {{mission, "-o", (scratch_ / "route.gpkg").string(), "--svg", (scratch_ / "missing" / "r.svg").string()},
         "cannot write "},
        {{mission, "--svg", scratch_.string()}, "cannot write " + scratch_.string() + ": is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome run = plan(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(contains(run.err, "firepoint-plan: " + c.message)) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // The GeoPackage was written completely before the preview failed, and still never appeared.
    EXPECT_EQ(leftovers(), std::vector<std::string>{"plain"});
}

TEST_F(FirepointPlan, HelpAndVersion) {
    const Outcome help = plan({"--help"});
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can match only at position 0, so this checks that the
    // help begins with the usage line.
    EXPECT_EQ(help.out.rfind("Usage: firepoint-plan [options] MISSION.json\n", 0), 0u) << help.out;
    EXPECT_TRUE(contains(help.out, "Exit status: 0"));
    const Outcome version = plan({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("firepoint-plan ") + FIREPOINT_VERSION + "\n");
}

TEST_F(FirepointPlan, LetterCaseOfPlannerKeysIsWarnedAbout) {
    const Outcome run = plan({missionWith("\"rectWidth\"", "\"rectwidth\"")});
    // The misspelt key gives a warning only: the route is still planned and the exit status stays
    // 0.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.err, "/properties/rectwidth: warning: the planner reads \"rectWidth\"")) << run.err;
}

struct ReadBack {
    // A repeated name would overwrite the earlier point, so a size of 11 also proves that the
    // names are distinct.
    std::map<std::string, std::map<std::string, std::string>> points;  // by name: field → text
    std::map<std::string, std::vector<double>> places;                 // by name: lon, lat, height
    // Counts the lines that are not the flight; the vertex count below belongs to the last of
    // them, so it is meaningful when there is exactly one.
    int lines = 0;
    int lineVertices = 0;
    // The whole flight's line: layer "flight" (GPX: a track), or a feature of kind "Flight".
    int flights = 0;
    std::vector<std::array<double, 3>> flightVertices;
};

// Every feature of every layer: points by name, lines counted. GPX readers also offer the
// route's and the track's vertices as points of their own, which are left out.
ReadBack readBack(const std::string& path, const std::map<std::string, std::string>& fieldNames) {
    ReadBack result;
    const firepoint::testing::VectorFileRead file = firepoint::testing::readVectorFile(path);
    for (const firepoint::testing::FeatureRead& feature : file.features) {
        if (feature.layer == "route_points" || feature.layer == "track_points") continue;
        // The kind is looked up under the name the format stores, such as ogr_kind for GPX. A
        // caller whose map has no "kind" entry falls back to the plain name, which is how the
        // standard output test, passing only "name", still finds the flight.
        const bool flight = feature.layer == "flight" || feature.layer == "tracks" ||
                            feature.field(fieldNames.count("kind") ? fieldNames.at("kind") : "kind") == "Flight";
        // Both line types are accepted because OGR reads a GPX track as a multi-line string and a
        // GPX route as a line string.
        if (flight && (feature.geometry == wkbLineString || feature.geometry == wkbMultiLineString)) {
            ++result.flights;
            result.flightVertices = feature.vertices;
        } else if (feature.geometry == wkbLineString || feature.geometry == wkbMultiLineString) {
            ++result.lines;
            result.lineVertices = static_cast<int>(feature.vertices.size());
        } else if (feature.geometry == wkbPoint) {
            std::map<std::string, std::string> fields;
            // Values are filed under the plain attribute name, so callers need not know a format's
            // prefix. The map passed in must contain "name": without it the points would share one
            // empty key and overwrite each other.
            for (const auto& [wanted, stored] : fieldNames) fields[wanted] = feature.field(stored);
            const auto& place = feature.vertices.front();
            result.places[fields["name"]] = {place[0], place[1], place[2]};
            result.points[fields["name"]] = fields;
        }
    }
    return result;
}

TEST_F(FirepointPlan, EveryExportFormatReadsBackWithPointsAttributesAndLine) {
    const std::vector<std::string> attributes{"index",       "name",      "kind",     "motionType",
                                              "orbitRadius", "orbitTime", "photoType"};
    // GPX has an element of its own for the name, while OGR reads the extra attributes back with a
    // prefix. So named("ogr_") maps orbitTime to ogr_orbitTime but leaves name as it is.
    auto named = [&](const std::string& prefix) {
        std::map<std::string, std::string> names;
        for (const std::string& attribute : attributes)
            names[attribute] = attribute == "name" ? "name" : prefix + attribute;
        return names;
    };
    struct Case {
        std::string file;
        std::map<std::string, std::string> fields;  // attribute → field name as the format reads it
    };
    const Case cases[] = {
        {"route.geojson", named("")}, {"route.json", named("")}, {"route.kml", named("")},
        {"route.gpx", named("ogr_")}, {"route.gpkg", named("")},
    };
    const std::string mission = kExamples + "/sierra-foothills.json";
    // This run without an output file is the reference: each export must print the same table, and
    // the exported points are compared with its rows.
    const Outcome table = plan({mission});
    ASSERT_EQ(table.status, 0);
    const auto rows = tableRows(table.out);
    ASSERT_EQ(rows.size(), 11u);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path output = scratch_ / c.file;
        const Outcome run = plan({mission, "-o", output.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, table.out);
        const ReadBack back = readBack(output.string(), c.fields);
        ASSERT_EQ(back.points.size(), 11u);
        EXPECT_EQ(back.lines, 1);
        EXPECT_EQ(back.lineVertices, 11);
        // The whole flight: up from the origin's ground, the eleven points, over the destination
        // and down onto its ground.
        EXPECT_EQ(back.flights, 1);
        // Two vertices come before the eleven points and two after them, 2 + 11 + 2 = 15. Vertex 0
        // is on the ground at 540 m, and vertex 1 is already at the route's height of 762 m.
        ASSERT_EQ(back.flightVertices.size(), 15u);
        EXPECT_NEAR(back.flightVertices.front()[0], -120.7001, 1e-7);
        EXPECT_NEAR(back.flightVertices.front()[2], 540.0, 1e-6);
        EXPECT_NEAR(back.flightVertices[1][2], 762.0, 1e-6);
        EXPECT_NEAR(back.flightVertices.back()[1], 38.6952, 1e-7);
        EXPECT_NEAR(back.flightVertices.back()[2], 540.0, 1e-6);
        for (const auto& row : rows) {
            SCOPED_TRACE(row[1]);
            ASSERT_EQ(back.points.count(row[1]), 1u);
            const auto& fields = back.points.at(row[1]);
            EXPECT_EQ(fields.at("index"), row[0]);
            EXPECT_EQ(fields.at("kind"), row[2]);
            const std::vector<double>& place = back.places.at(row[1]);
            // The tolerances follow from the rounding in the table. Seven decimals are off by at
            // most 0.00000005 degrees, within 1e-7, and two decimals by at most 0.005 m, within
            // 1e-2.
            EXPECT_NEAR(place[0], std::stod(row[3]), 1e-7);
            EXPECT_NEAR(place[1], std::stod(row[4]), 1e-7);
            EXPECT_NEAR(place[2], std::stod(row[5]), 1e-2);
            const std::pair<const char*, std::size_t> values[] = {
                {"motionType", 6}, {"orbitRadius", 7}, {"orbitTime", 8}, {"photoType", 9}};
            for (const auto& [attribute, column] : values) {
                // The table shows a missing value as a dash, while the reader gives "(null)" for
                // an unset field.
                const std::string expected = row[column] == "-" ? "(null)" : row[column];
                const std::string& actual = fields.at(attribute);
                // The radius is compared as a number because formats may write the same value
                // differently, for example 30 and 30.0. The other attributes must match as text.
                if (expected != "(null)" && attribute == std::string("orbitRadius")) {
                    EXPECT_DOUBLE_EQ(std::stod(actual), std::stod(expected)) << attribute;
                } else {
                    EXPECT_EQ(actual, expected) << attribute;
                }
            }
        }
    }
    const std::string geojson = readFile(scratch_ / "route.geojson");
    EXPECT_FALSE(contains(geojson, "\"crs\"")) << "RFC 7946 GeoJSON names no CRS";
    // A point without a radius keeps the key with a null value instead of dropping it.
    EXPECT_TRUE(contains(geojson, "\"orbitRadius\": null"));
    // KML viewers clamp a geometry without an altitude mode to the ground.
    const std::string kml = readFile(scratch_ / "route.kml");
    // Counting the geometries guards against a search that finds nothing, in which case the check
    // inside the loop would never run and the test would pass.
    int absolute = 0;
    for (const std::string tag : {"Point", "LineString"}) {
        for (std::size_t at = kml.find("<" + tag + ">"); at != std::string::npos;
             at = kml.find("<" + tag + ">", at + 1)) {
            const std::size_t end = kml.find("</" + tag + ">", at);
            ASSERT_NE(end, std::string::npos);
            EXPECT_TRUE(contains(kml.substr(at, end - at), "<altitudeMode>absolute</altitudeMode>")) << tag;
            ++absolute;
        }
    }
    EXPECT_EQ(absolute, 13) << "11 points, the line and the flight";
    // Only the outputs and the style QGIS opens the GeoJSON and the CSV with (one route.qml), no
    // work files beside them.
    EXPECT_EQ(leftovers().size(), 6u);
}

TEST_F(FirepointPlan, DashWritesTheGeoJsonToStandardOutput) {
    const Outcome run = plan({kExamples + "/alpine-ridge-ccw.json", "-o", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    // With a dash as the output, the GeoJSON takes the place of the table on standard output, so a
    // program reading it gets no table rows mixed in.
    EXPECT_TRUE(tableRows(run.out).empty());
    // The reader opens a path, so the captured text is saved to a file first.
    writeFile(scratch_ / "stdout.geojson", run.out);
    const ReadBack back = readBack((scratch_ / "stdout.geojson").string(), {{"name", "name"}});
    EXPECT_EQ(back.points.size(), 11u) << run.out;
    EXPECT_EQ(back.lines, 1);
    EXPECT_EQ(back.flights, 1);
}

TEST_F(FirepointPlan, SvgPreviewIsWellFormedAndLabelled) {
    struct Case {
        const char* file;
        std::vector<std::string> texts;
    };
    // The times tie together: "holding 20:43" is 1243 s, of which the hold of 1200 s is the
    // largest part and 43 s remain for the rest.
    const Case cases[] = {
        // Origin and destination at one place, far outside the loop's frame.
        // Every hold and arrival time, and the flight time.
        {"sierra-foothills.json",
         {"origin = destination 5.19 km", "entry topCor, clockwise", "flight 10.88 km, 44 min 31 s",
          "10 topCor_End @12:56", "hold 1200 s", "0 preCor @10:13", "holding 20:43"}},
        {"alpine-ridge-ccw.json", {"origin 4.51 km", "destination 5.49 km", "counter-clockwise"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path preview = scratch_ / "preview.svg";
        const Outcome run = plan({kExamples + "/" + c.file, "--svg", preview.string()});
        // Both cases write to the same preview path, so the test must stop here on failure;
        // otherwise the second case could check the picture left by the first.
        ASSERT_EQ(run.status, 0) << run.err;
        // xmllint parses the file without printing it and exits with a non-zero status if the XML
        // is not well formed.
        const Outcome lint = runProgram(FIREPOINT_XMLLINT, {"--noout", preview.string()}, {}, scratch_);
        EXPECT_EQ(lint.status, 0) << lint.err;
        const std::string svg = readFile(preview);
        EXPECT_TRUE(contains(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\""));
        const auto rows = tableRows(run.out);
        ASSERT_EQ(rows.size(), 11u);
        for (const auto& row : rows) {
            // A label is the index and the name as in the table, for example "2 topCor", so the
            // picture and the table must number the points alike.
            EXPECT_TRUE(contains(svg, row[0] + " " + row[1])) << row[1];
        }
        for (const std::string& text : c.texts) EXPECT_TRUE(contains(svg, text)) << text;
        EXPECT_TRUE(contains(svg, "(fire)"));
        EXPECT_TRUE(contains(svg, " m (grid "));
    }
}

TEST_F(FirepointPlan, InstalledToolRunsWithoutSettings) {
    const fs::path prefix = scratch_ / "prefix";
    // Installing into the scratch folder leaves the system untouched. It copies from the build
    // folder, so the project must be built before this test runs.
    const Outcome install =
        runProgram(FIREPOINT_CMAKE, {"--install", FIREPOINT_BUILD_DIR, "--prefix", prefix.string()}, {}, scratch_);
    ASSERT_EQ(install.status, 0) << install.err;
    const fs::path installed = prefix / "bin" / "firepoint-plan";
    ASSERT_TRUE(fs::exists(installed));
    // The library path is emptied and neither --plugin nor FIREPOINT_PLUGIN is passed, so the
    // installed program has to find its planner module from its own location or built-in settings.
    // It is started directly because plan() runs the program from the build.
    const Outcome run =
        runProgram(installed.string(), {kExamples + "/sierra-foothills.json"}, {"LD_LIBRARY_PATH="}, scratch_);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(tableRows(run.out).size(), 11u);
}

}  // namespace
