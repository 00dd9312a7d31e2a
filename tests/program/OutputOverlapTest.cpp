// Outputs that would land on each other or on an input, and several outputs of which one fails:
// no file the user had is lost, and no output holds another's content.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "ScratchFolderTest.h"

namespace {

namespace fs = std::filesystem;
using firepoint::testing::Outcome;
using firepoint::testing::readFile;
using firepoint::testing::runProgramIn;
using firepoint::testing::writeFile;

const std::string kMission = std::string(FIREPOINT_EXAMPLES_DIR) + "/sierra-foothills.json";

// A mission that names no fire: the two batch cases take their fires from fires.csv. The first of
// them also compares tp/1.plan with this text afterwards, so it serves as both input and expected
// content.
constexpr char kTemplate[] = R"({"origin": [-120.7001, 38.6952, 540.0], "destination": [-120.7001, 38.6952, 540.0],
  "relativeHeight": 150, "vehicle": {"minTurnAngle": 30}})";

class OutputOverlap : public firepoint::testing::ScratchFolderTest {};

// Each case prepares a folder, runs the program there, then checks the exit status, one phrase of
// the error output and the listed files. A case that should protect an old file must first write
// it in setUp, and repeat its content in files.
TEST_F(OutputOverlap, NoOutputLandsOnAnotherOrOnAnInputAndOneFailureReplacesNothing) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> setUp;
        std::vector<std::string> arguments;
        int status;
        const char* phrase;
        // Files and the content each must hold afterwards; "" for a file that must not exist.
        std::vector<std::pair<std::string, std::string>> files;
    };
    const auto nothing = [](const fs::path&) {};
    const Case cases[] = {
        {"two names of a file not there yet",
         nothing,
         {kMission, "-o", "a.kml", "--svg", "./a.kml"},
         2,
         "-o and --svg name the same file",
         {{"a.kml", ""}}},
        {"the preview to a full device after the route",
         [](const fs::path& folder) { writeFile(folder / "route.geojson", "the route of yesterday"); },
         {kMission, "-o", "route.geojson", "--svg", "/dev/full"},
         2,
         "cannot write /dev/full: No space left on device",
         {{"route.geojson", "the route of yesterday"}}},
        {"a fire's mission named like the template",
         [](const fs::path& folder) {
             // The pattern tp/{fireId}.plan gives tp/1.plan for fire 1, which is the template's
             // own path. Status 1 is expected here, against 2 in the other cases.
             fs::create_directory(folder / "tp");
             writeFile(folder / "tp" / "1.plan", kTemplate);
             writeFile(folder / "fires.csv", "latitude,longitude\n38.7241,-120.6532\n38.73,-120.64\n");
         },
         {"--fires", "fires.csv", "--mission", "tp/1.plan", "--fire-height", "600", "-o", "tp/{fireId}.plan"},
         1,
         "row 1 (fireId 1): not planned: its mission tp/1.plan would be written over a file this run reads",
         {{"tp/1.plan", kTemplate}}},
        {"a fire's mission that cannot be written",
         [](const fs::path& folder) {
             writeFile(folder / "template.json", kTemplate);
             // A folder takes the name of fire 2's mission, so that write must fail after fire 1's
             // mission is written. The phrase therefore counts 2 fires planned and 1 mission kept,
             // and pf/3.plan must not exist.
             fs::create_directories(folder / "pf" / "2.plan");
             writeFile(folder / "fires.csv", "latitude,longitude\n38.7241,-120.6532\n38.73,-120.64\n38.74,-120.63\n");
         },
         {"--fires", "fires.csv", "--mission", "template.json", "--fire-height", "600", "-o", "pf/{fireId}.plan"},
         2,
         "cannot write pf/2.plan: is a directory\nfirepoint-plan: stopped after 2 fires planned, 0 not; 1 missions "
         "written as pf/{fireId}.plan are kept",
         {{"pf/3.plan", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's index, 0 to 3, names its folder. The subtraction needs c to be a reference
        // into cases; a copy would have an unrelated address.
        const fs::path folder = scratch_ / std::to_string(&c - cases);
        fs::create_directory(folder);
        c.setUp(folder);
        const Outcome run = runProgramIn(FIREPOINT_PLAN_PROGRAM, c.arguments, folder);
        EXPECT_EQ(run.status, c.status) << run.err;
        // The last case's phrase spans a line break, so its two messages must follow each other
        // directly.
        EXPECT_NE(run.err.find(c.phrase), std::string::npos) << run.err;
        for (const auto& [name, content] : c.files) {
            if (content.empty()) {
                EXPECT_FALSE(fs::exists(folder / name)) << name;
            } else {
                EXPECT_EQ(readFile(folder / name), content) << name;
            }
        }
    }
}

}  // namespace
