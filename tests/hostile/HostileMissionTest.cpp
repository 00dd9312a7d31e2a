// Hostile missions through the built firepoint-plan: each ends with its exit status, a message
// that says what and where, no crash, and no output file when it failed.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "ScratchFolderTest.h"

namespace {

namespace fs = std::filesystem;
using firepoint::testing::Outcome;
using firepoint::testing::runProgram;
using firepoint::testing::writeFile;

// Both paths come from macros set by the build, so the tests start the real executable and hand it
// the module by name instead of linking the planner in.
const std::string kProgram = FIREPOINT_PLAN_PROGRAM;
const std::string kModule = FIREPOINT_MODULE;

// The exit statuses the cases expect. A mission that is read but cannot be planned round, such as
// a polygon fire, ends with 1. Bad input and an output that cannot be written both end with 2.
constexpr int kPlanned = 0;
constexpr int kNoRoute = 1;
constexpr int kError = 2;

// A mission on one line, so that a syntax error's column is the column in `fire`'s text + 9.
std::string mission(const std::string& fire, const std::string& rest = "") {
    // The text before `fire` is nine characters long, so the N of "[NaN", second in its own text,
    // is reported at column 11. Lengthening this prefix shifts the columns the cases expect.
    // `rest` lands after the vehicle's closing brace, so it must bring its own leading comma.
    return "{\"fire\": " + fire +
           ", \"origin\": [-120.7001, 38.6952, 540.0], \"destination\": [-120.7001, 38.6952, 540.0], "
           "\"relativeHeight\": 150, \"vehicle\": {\"minTurnAngle\": 30}" +
           rest + "}";
}

// JSON text rather than numbers, in the order longitude, latitude, altitude; a bad latitude is
// therefore reported at /fire/1.
const std::string kFire = "[-120.6532, 38.7241, 612.0]";

// The mission with `fields` added to its vehicle, or with `relativeHeight` in place of 150.
std::string vehicleWith(const std::string& fields, std::string text = mission(kFire)) {
    // The closing brace is part of the searched text, so the new fields land inside the vehicle
    // object. A `text` without this exact fragment makes find() return npos and replace() throw,
    // so the wording must match the one in mission().
    const std::string vehicle = "\"minTurnAngle\": 30}";
    return text.replace(text.find(vehicle), vehicle.size(), "\"minTurnAngle\": 30, " + fields + "}");
}

std::string relativeHeight(const std::string& value) {
    std::string text = mission(kFire);
    // The old value is replaced along with the key, and the new one goes in as raw text, so 1e-300
    // reaches the program's parser exactly as written. The vehicle is left untouched, which lets
    // the result be passed on to vehicleWith().
    const std::string field = "\"relativeHeight\": 150";
    return text.replace(text.find(field), field.size(), "\"relativeHeight\": " + value);
}

std::string nested(std::size_t levels) {
    // Balanced brackets, so depth is the one thing wrong with the text. With a limit of 64 levels
    // the 65th opening bracket is the first too many, hence the expected position 1:65 for 100000
    // levels.
    return std::string(levels, '[') + std::string(levels, ']');
}

std::set<std::string> namesIn(const fs::path& folder) {
    // A set, because directory order is unspecified and two listings are compared. It holds the
    // names directly inside the folder, without descending into subfolders or looking at contents.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The base class supplies scratch_, the folder into which both tests put their missions and
// routes.
class HostileMission : public firepoint::testing::ScratchFolderTest {};

// Runs the program once per table row. Each row starts from an emptied folder, writes its input,
// notes which names are there, runs the program, then checks status and messages. A planned row
// must leave both route files; a failed one must leave the folder's names as they were. To add a
// row, give a label, an input, a status and the phrases wanted on stderr.
TEST_F(HostileMission, EndsWithItsStatusAMessageAndNoPartialFile) {
    struct Case {
        const char* what;
        // Writes the mission into the scratch folder and returns its path; "m.json" by default.
        std::function<fs::path(const fs::path&)> input;
        // One of kPlanned, kNoRoute or kError; it also decides which checks on files and output
        // apply.
        int status;
        std::vector<std::string> phrases;  // each must be on stderr; "@" stands for the mission's path
        // Where the route goes; empty: route.geojson and route.svg in the scratch folder.
        std::function<std::vector<std::string>(const fs::path&)> outputs = nullptr;
    };
    // Returns a writer instead of writing at once, because the table is built before the loop
    // empties the folder for each row. The content is captured by value since the parameter is
    // gone when the writer runs. It is a std::string so that it can hold NUL bytes; rows with such
    // bytes must pass an explicit length, or the literal would end at the first NUL.
    auto text = [](std::string content) {
        return [content](const fs::path& folder) {
            writeFile(folder / "m.json", content);
            return folder / "m.json";
        };
    };
    // A mission with nothing wrong in it, so that in the output rows the failure can come from the
    // output path alone.
    const auto example = text(mission(kFire));
    // clang-format off
    const Case cases[] = {
        // Numbers JSON has no words for, and one no double holds.
        {"NaN", text(mission("[NaN, 38.7241, 612.0]")), kError, {"@:1:11: JSON syntax error"}},
        {"Infinity", text(mission("[-120.6532, Infinity, 612.0]")), kError, {"@:1:22: JSON syntax error"}},
        {"-Infinity", text(mission(kFire, ", \"preTurnAngle\": -Infinity")), kError, {"@:1:", ": JSON syntax error"}},
        {"1e400", text(mission("[-120.6532, 38.7241, 1e400]")), kError, {"@:1:31: number 1e400 is out of range"}},
        {"-1e400 as a property", text(mission(kFire, ", \"properties\": {\"rectRotate\": -1e400}")), kError,
         {"number -1e400 is out of range"}},
        // Sizes that make no loop.
        {"width 1e12", text(mission(kFire, ", \"properties\": {\"rectWidth\": 1e12}")), kError,
         {"@: /properties/rectWidth: expected a size from 0 to 100000 metres, found 1000000000000"}},
        {"height -120", text(mission(kFire, ", \"properties\": {\"rectHeight\": -120}")), kError,
         {"@: /properties/rectHeight: expected a size from 0 to 100000 metres, found -120"}},
        {"width \"-120\" as text", text(mission(kFire, ", \"properties\": {\"rectWidth\": \"-120\"}")), kError,
         {"@: /properties/rectWidth: expected a size from 0 to 100000 metres, found -120"}},
        {"width 0 is a loop", text(mission(kFire, ", \"properties\": {\"rectWidth\": 0}")), kPlanned, {}},
        // Figures no aircraft has, and those that vanish once rounded.
        {"cruise speed 5e-324", text(vehicleWith("\"cruiseSpeed\": 5e-324")), kError,
         {"@: /vehicle/cruiseSpeed: expected from 1 to 100 m/s, as an aircraft flies, found 5e-324"}},
        {"cruise speed 0.4, a 0 in a .plan", text(vehicleWith("\"cruiseSpeed\": 0.4")), kError,
         {"@: /vehicle/cruiseSpeed: expected from 1 to 100 m/s, as an aircraft flies, found 0.4"}},
        {"cruise speed 101", text(vehicleWith("\"cruiseSpeed\": 101")), kError, {"@: /vehicle/cruiseSpeed: expected"}},
        {"climb rate 1e-320", text(vehicleWith("\"climbRate\": 1e-320")), kError,
         {"@: /vehicle/climbRate: expected from 0.1 to 20 m/s"}},
        {"descent rate 0", text(vehicleWith("\"descentRate\": 0")), kError, {"@: /vehicle/descentRate: expected from"}},
        {"endurance 30 s", text(vehicleWith("\"endurance\": 0.5")), kError,
         {"@: /vehicle/endurance: expected from 1 to 1440 minutes"}},
        {"endurance of two years", text(vehicleWith("\"endurance\": 1e6")), kError, {"@: /vehicle/endurance: expected"}},
        {"loiter radius 1 cm", text(vehicleWith("\"loiterRadius\": 0.01")), kError,
         {"@: /vehicle/loiterRadius: expected from 1 to 10000 metres"}},
        {"loop 1e-300 m above the fire", text(relativeHeight("1e-300")), kError,
         {"@: /relativeHeight: expected a height above the fire of at least 1 and at most 20000 metres"}},
        {"the least of each",
         text(vehicleWith("\"cruiseSpeed\": 1, \"climbRate\": 0.1, \"descentRate\": 0.1, \"endurance\": 1440",
                          relativeHeight("1"))),
         kPlanned, {}},
        // At and near the poles.
        {"fire 11 m from the North Pole", text(mission("[-120.6532, 89.9999, 612.0]")), kError,
         {"@: /fire: latitude 89.9999 is too close to the North Pole", "would cross the pole"}},
        {"fire near the South Pole, GeoJSON",
         text(mission(R"({"type": "Point", "coordinates": [10.0, -89.9995]})")), kError,
         {"@: /fire: latitude -89.9995 is too close to the South Pole"}},
        {"a low loop 220 m from the pole", text(mission("[-120.6532, 89.998, 612.0]")), kPlanned, {}},
        {"fire at 90", text(mission("[-120.6532, 90, 612.0]")), kError, {"@: /fire/1: latitude 90 is outside (-90, 90)"}},
        {"origin at -90",
         text("{\"fire\": " + kFire +
              ", \"origin\": [0, -90, 0], \"destination\": [0, 0, 0], \"relativeHeight\": 1, "
              "\"vehicle\": {\"minTurnAngle\": 30}}"),
         kError, {"@: /origin/1: latitude -90 is outside (-90, 90)"}},
        // Shapes the planner does not plan round.
        {"polygon fire",
         text(mission(R"({"type": "Polygon", "coordinates": [[[-120.655, 38.723], [-120.651, 38.723], )"
                      R"([-120.651, 38.726], [-120.655, 38.723]]]})")),
         kNoRoute, {"@: no route: the fire is a polygon, not a single point"}},
        {"empty multi-point fire", text(mission(R"({"type": "MultiPoint", "coordinates": []})")), kNoRoute,
         {"@: no route: the fire is a multi-point"}},
        // Empty and missing sections.
        {"{}", text("{}"), kError, {"@: /fire: missing"}},
        {"empty properties", text(mission(kFire, ", \"properties\": {}")), kPlanned, {}},
        {"empty vehicle",
         text("{\"fire\": " + kFire +
              ", \"origin\": [0, 0, 0], \"destination\": [0, 0, 0], \"relativeHeight\": 1, \"vehicle\": {}}"),
         kError, {"@: /vehicle/minTurnAngle: missing"}},
        {"properties as a list", text(mission(kFire, ", \"properties\": []")), kError,
         {"@: /properties: expected an object, found an array"}},
        {"a top-level list", text("[]"), kError, {"@: expected an object holding the mission, found an array"}},
        // Nesting that would exhaust a recursive reader.
        {"100000 nested arrays", text(nested(100000)), kError, {"@:1:65: arrays and objects nested deeper than 64"}},
        {"nested objects in a property",
         text(mission(kFire, ", \"properties\": {\"deep\": " + std::string(100000, '{') + "}}")), kError,
         {"nested deeper than 64 levels"}},
        // Files that are no JSON.
        {"binary bytes", text(std::string("\x89PNG\r\n\x1a\n\0\x01\xff", 11)), kError, {"@:1:1: JSON syntax error"}},
        {"empty file", text(""), kError, {"@:1:1: JSON syntax error", "unexpected end of input"}},
        {"UTF-16 with byte-order mark", text(std::string("\xff\xfe{\0}\0", 6)), kError, {"@:1:1: UTF-16 text"}},
        {"UTF-16 without byte-order mark", text(std::string("{\0}\0", 4)), kError, {"@:1:2: JSON syntax error"}},
        {"a directory", [](const fs::path& folder) {
             // The folder takes the mission's usual name, and as it is made before the names are
             // noted, it counts as input and not as something left behind.
             fs::create_directory(folder / "m.json");
             return folder / "m.json";
         },
         kError, {"@: is a directory"}},
        // Outputs that cannot be written; nothing of the route may appear anywhere.
        {"output in a missing folder", example, kError, {"cannot write ", "/missing/route.geojson: No such file"},
         [](const fs::path& folder) {
             // Nothing creates "missing", so the parent of the output file does not exist.
             return std::vector<std::string>{"-o", (folder / "missing" / "route.geojson").string()};
         }},
        {"output below a file", example, kError, {"/m.json/route.geojson: Not a directory"},
         [](const fs::path& folder) {
             // Here m.json is the mission itself, a regular file used as if it were a folder.
             return std::vector<std::string>{"-o", (folder / "m.json" / "route.geojson").string()};
         }},
        {"output in /proc", example, kError, {"cannot write /proc/firepoint-route.geojson: "},
         [](const fs::path&) { return std::vector<std::string>{"-o", "/proc/firepoint-route.geojson"}; }},
        {"preview in /proc after a good route", example, kError, {"cannot write /proc/self/route.svg: "},
         [](const fs::path& folder) {
             // The route's own path is writable and just the preview fails. As the folder must end
             // up unchanged, route.gpkg may not stay behind either.
             return std::vector<std::string>{"-o", (folder / "route.gpkg").string(), "--svg", "/proc/self/route.svg"};
         }},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, route files from an earlier planned row would satisfy the existence checks
        // of a later one. remove_all is needed because one row turns m.json into a folder, which
        // would block the next row's mission file.
        for (const auto& entry : fs::directory_iterator(scratch_)) fs::remove_all(entry.path());
        const fs::path input = c.input(scratch_);
        // Taken after the input is written and before the program starts, so that m.json is not
        // mistaken for a leftover.
        const std::set<std::string> before = namesIn(scratch_);
        std::vector<std::string> arguments{"--plugin", kModule, input.string()};
        // A row without an `outputs` function holds an empty std::function, which tests as false
        // and selects the two default files.
        const std::vector<std::string> outputs =
            c.outputs ? c.outputs(scratch_)
                      : std::vector<std::string>{"-o", (scratch_ / "route.geojson").string(), "--svg",
                                                 (scratch_ / "route.svg").string()};
        arguments.insert(arguments.end(), outputs.begin(), outputs.end());

        const Outcome run = runProgram(kProgram, arguments, {}, scratch_);
        // A status of 128 or more is read as death by signal: 139 would be signal 11. This is an
        // ASSERT, so a crash ends the whole test and the remaining rows are not run.
        ASSERT_LT(run.status, 128) << "killed by signal " << run.status - 128 << "\n" << run.err;
        EXPECT_EQ(run.status, c.status) << run.err;
        // Copied, not referenced, because the next step edits it. Phrases are looked for
        // separately, so a row can split a message around a part it does not fix, as "-Infinity"
        // does with its column.
        for (std::string phrase : c.phrases) {
            // Replaces the first "@" alone: "@:1:11: JSON" becomes the full path of m.json
            // followed by ":1:11: JSON".
            if (const std::size_t at = phrase.find('@'); at != std::string::npos) phrase.replace(at, 1, input.string());
            EXPECT_NE(run.err.find("firepoint-plan: "), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(phrase), std::string::npos) << "wanted: " << phrase << "\ngot: " << run.err;
        }
        if (c.status == kPlanned) {
            // A mission that states no battery says so, and nothing else.
            if (!run.err.empty()) {
                // The first newline must also be the last character, which means exactly one line.
                // Missions that give an endurance may leave stderr empty, hence the guard around
                // these checks.
                EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
                EXPECT_NE(run.err.find(": battery not checked: no endurance given"), std::string::npos) << run.err;
            }
            // Planned rows must keep the default outputs, since these two names are fixed here.
            EXPECT_TRUE(fs::exists(scratch_ / "route.geojson"));
            EXPECT_TRUE(fs::exists(scratch_ / "route.svg"));
        } else {
            EXPECT_EQ(run.out, "");
            // Comparing whole sets of names catches a half-written route, a temporary file under
            // another name, or a newly made folder.
            EXPECT_EQ(namesIn(scratch_), before) << "the failed run left files behind";
        }
    }
}

// Names with characters XML cannot hold still give well-formed KML, GPX and SVG. Each name is
// written as the text of a JSON string.
TEST_F(HostileMission, XmlOutputsStayWellFormedWhateverTheMissionIsCalled) {
    const char* const names[] = {
        R"(control \u0001 byte)",
        R"(escape \u001b[31m red)",
        R"(non-character \ufffe)",
        R"(non-character \uffff)",
        R"(non-character \ufdd0)",
        R"(markup <b>&amp;</b> \"quoted\" 'too')",
        R"(beyond the basic plane \ud83d\udd25)",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // The name goes between the quotes unescaped, so each entry above must already be valid
        // inside a JSON string.
        writeFile(scratch_ / "m.json", mission(kFire, std::string(", \"name\": \"") + name + "\""));
        // Each name is run once per route format, and the SVG is written and checked again both
        // times. The folder is not emptied in between; later runs write to the same paths.
        for (const char* output : {"route.kml", "route.gpx"}) {
            const Outcome run = runProgram(kProgram,
                                           {"--plugin", kModule, (scratch_ / "m.json").string(), "-o",
                                            (scratch_ / output).string(), "--svg", (scratch_ / "route.svg").string()},
                                           {}, scratch_);
            EXPECT_EQ(run.status, kPlanned) << run.err;
            for (const fs::path& written : {scratch_ / output, scratch_ / "route.svg"}) {
                // With --noout xmllint parses the file without printing it, and a status of 0
                // means it is well-formed. No schema is given, so this says nothing about whether
                // the KML, GPX or SVG is valid.
                const Outcome lint = runProgram(FIREPOINT_XMLLINT, {"--noout", written.string()}, {}, scratch_);
                EXPECT_EQ(lint.status, 0) << written << ": " << lint.err;
            }
        }
    }
}

}  // namespace
