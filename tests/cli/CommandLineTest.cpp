// The command line called in process, as a library: options, exit statuses and both streams.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CapturedStream.h"
#include "ProgramRunner.h"
#include "cli/CommandLine.h"
#include "cli/CommandOptions.h"
#include "fires/FireReader.h"

namespace {

// Handed to `--plugin` by the runs that plan a route. The runs that only parse options or print
// the help do without it, so they need no loadable module.
const std::string kModule = FIREPOINT_MODULE;
const std::string kExamples = FIREPOINT_EXAMPLES_DIR;

using firepoint::testing::CapturedStream;

// What one run leaves behind: the exit status and the full text of both streams. In the tests
// below 0 means done, 1 a mission or fire that was read but refused as not flyable, and 2
// arguments, input or output that cannot be used.
struct Captured {
    int status;
    std::string out;
    std::string err;
};

// Hands the command line two capturing streams in place of the process's own, so a test can tell
// what went to which. The texts are copied out before the captures go out of scope. `arguments`
// starts with the first real argument, without a program name.
Captured runInProcess(const std::vector<std::string>& arguments) {
    CapturedStream out;
    CapturedStream err;
    const int status = firepoint::tools::runCommandLine(arguments, {out.stream(), err.stream()});
    return {status, out.text(), err.text()};
}

// An empty `part` is found in every text, so a case whose expected message is "" passes whatever
// the stream holds.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Each case must be refused for its own reason, with nothing on the output stream and the pointer
// to the help after the reason. No case names a plugin, and files such as f.csv or d.tif are never
// created here, so the reason expected is about the arguments and not about a file that cannot be
// opened.
TEST(CommandLine, RefusesWhatMakesNoSenseWithStatusTwoAndTheReason) {
    const std::string mission = kExamples + "/sierra-foothills.json";
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // Messages are matched as substrings, so a case may give only the start of one: the 30000 case
    // stops before the echoed value. The echo itself has rules that the cases pin: a value with
    // spaces at its ends is quoted, as in " 30", and an escape byte comes back as the visible text
    // \x1b, so a typed value cannot drive the terminal.
    const Case cases[] = {
        {{}, "no mission file given"},
        {{mission, mission}, "one mission file at a time, not 2"},
        {{mission, "--frobnicate"}, "unknown option --frobnicate"},
        {{mission, "-o"}, "option -o needs a value"},
        {{mission, "--output"}, "option --output needs a value"},
        {{mission, "--svg="}, "option --svg needs a non-empty value"},
        {{mission, "-o", "a.kml", "--output=b.kml"}, "option --output given twice"},
        {{mission, "-o", "route.shp"}, "cannot tell the format of route.shp from its extension"},
        {{mission, "--threads", "2"}, "--threads is for --fires"},
        {{mission, "--min-clearance", "20"}, "--min-clearance needs --dem"},
        {{mission, "--raise-loop"}, "--raise-loop needs --dem"},
        {{mission, "--dem", "d.tif", "--raise-loop", "--raise-loop"}, "option --raise-loop given twice"},
        {{"--mission", mission}, "--mission is the template of --fires; give --fires too"},
        {{"--fires", "f.csv", "--mission", mission}, "--fires needs -o OUT"},
        {{"--fires", "f.csv", "--mission", mission, "-o", "r.geojson", "--threads", "0"},
         "--threads wants a whole number from 1 to 1024, not 0"},
        {{"--fires", "f.csv", "--mission", mission, "-o", "r.geojson", "--threads", "+2"},
         "--threads wants a whole number from 1 to 1024, not +2"},
        // A count in decimal digits only: CLI11 alone would read "010" as octal 8 and "0x10" as 16.
        {{"--fires", "f.csv", "--mission", mission, "-o", "r.geojson", "--threads", "010"},
         "--threads wants a whole number from 1 to 1024, not 010"},
        {{"--fires", "f.csv", "--mission", mission, "-o", "r.geojson", "--threads", "0x10"},
         "--threads wants a whole number from 1 to 1024, not 0x10"},
        // Merging within nothing merges nothing; beyond 100 km a "fire" is a region.
        {{"--fires", "f.csv", "--mission", mission, "-o", "r.geojson", "--merge-within", "0"},
         "--merge-within wants a distance above 0 and up to 100000 metres, not 0"},
        {{"--fires", "f.csv", "--mission", mission, "-o", "r.geojson", "--merge-within", "100000.5"},
         "--merge-within wants a distance above 0 and up to 100000 metres, not 100000.5"},
        {{mission, "--merge-within", "750"}, "--merge-within and --id-column are for --fires"},
        {{mission, "--id-column", "incident"}, "--merge-within and --id-column are for --fires"},
        {{"--fires", "f.csv", "--mission", mission, "-o", "r.geojson", "--dem", "d.tif", "--min-clearance", "ten"},
         "--min-clearance wants a clearance from 0 to 10000 metres, not ten"},
        {{mission, "--dem", "d.tif", "--min-clearance", "nan"},
         "--min-clearance wants a clearance from 0 to 10000 metres, not nan"},
        // Below 0 a leg may cut through the terrain; far above the terrain no route can be lifted.
        {{mission, "--dem", "d.tif", "--min-clearance", "-50"},
         "--min-clearance wants a clearance from 0 to 10000 metres, not -50"},
        {{mission, "--dem", "d.tif", "--min-clearance", "1e300"},
         "--min-clearance wants a clearance from 0 to 10000 metres, not 1e300"},
        {{mission, "--dem", "d.tif", "--min-clearance", "10000.01"},
         "--min-clearance wants a clearance from 0 to 10000 metres, not 10000.01"},
        // One rule reads every number: decimal, nothing around it, within what the mission file
        // allows and what the mission can hold.
        {{mission, "--endurance", "inf"}, "--endurance wants minutes of flight from 1 to 1440, not inf"},
        {{mission, "--endurance", "0"}, "--endurance wants minutes of flight from 1 to 1440, not 0"},
        {{mission, "--endurance", "1e300"}, "--endurance wants minutes of flight from 1 to 1440, not 1e300"},
        {{mission, "--endurance", "1440.01"}, "--endurance wants minutes of flight from 1 to 1440, not 1440.01"},
        {{mission, "--endurance", "1e400"}, "--endurance wants minutes of flight from 1 to 1440, not 1e400"},
        {{mission, "--endurance", "0x10"}, "--endurance wants minutes of flight from 1 to 1440, not 0x10"},
        {{"--fires", "f.csv", "--mission", mission, "-o", "r.geojson", "--sorties", "--closing-hold", "0x10"},
         "--closing-hold wants whole seconds from 0 to 65535, not 0x10"},
        {{"--fires", "f.csv", "--mission", mission, "-o", "r.geojson", "--sorties", "--closing-hold", "0x1p4"},
         "--closing-hold wants whole seconds from 0 to 65535, not 0x1p4"},
        {{"--fires", "f.csv", "--mission", mission, "-o", "r.geojson", "--sorties", "--closing-hold", " 30"},
         "--closing-hold wants whole seconds from 0 to 65535, not \" 30\""},
        {{"--fires", "f.csv", "--mission", mission, "-o", "r.geojson", "--sorties", "--closing-hold", "30 "},
         "--closing-hold wants whole seconds from 0 to 65535, not \"30 \""},
        // The autopilot holds whole seconds: 0.5 would be flown as 1.
        {{"--fires", "f.csv", "--mission", mission, "-o", "r.geojson", "--sorties", "--closing-hold", "0.5"},
         "--closing-hold wants whole seconds from 0 to 65535, not 0.5"},
        {{"--fires", "f.csv", "--mission", mission, "-o", "r.geojson", "--sorties", "--closing-hold", "1e5"},
         "--closing-hold wants whole seconds from 0 to 65535, not 1e5"},
        {{mission, "--fire-height", "1e\x1b[2J"}, "--fire-height wants a height within +-20000 metres, not 1e\\x1b[2J"},
        {{mission, "--reserve", "100"}, "--reserve wants a percentage from 0 to less than 100, not 100"},
        {{"--fires", "f.csv", "--mission", mission, "-o", "r.geojson", "--svg", "f.csv"},
         "--svg f.csv is --fires, which it would overwrite"},
        {{mission, "--wind", "12"}, "--wind: \"12\" is not SPEED,FROM"},
        {{mission, "--wind", "12,nan"}, "--wind: \"12,nan\" is not SPEED,FROM"},
        {{mission, "--wind", "80,90"}, "--wind: \"80,90\": the wind speed is in [0, 60] m/s"},
        // Outputs that would overwrite each other or what they are made from.
        {{mission, "-o", "/tmp/route.kml", "--svg", "/tmp/../tmp/route.kml"}, "-o and --svg name the same file"},
        {{mission, "-o", mission}, "-o " + mission + " is the mission, which it would overwrite"},
        {{mission, "--svg", kExamples + "/../examples/sierra-foothills.json"},
         "--svg " + kExamples + "/../examples/sierra-foothills.json is the mission, which it would overwrite"},
        {{"--fires", mission, "--mission", kExamples + "/alpine-ridge-ccw.json", "-o", mission},
         "-o " + mission + " is --fires, which it would overwrite"},
        {{"--fires", "f.csv", "--mission", mission, "-o", mission},
         "-o " + mission + " is --mission, which it would overwrite"},
        {{mission, "--fire-height", "high"}, "--fire-height wants a height within +-20000 metres, not high"},
        {{mission, "--fire-height", "30000"}, "--fire-height wants a height within +-20000 metres"},
        {{mission, "--fire-height", "10", "--dem", "d.tif"}, "--fire-height states the fires' ground height"},
    };
    // The arguments differ in length and repeat the same mission, so the expected message is what
    // tells one failing case from another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Captured run = runInProcess(c.arguments);
        EXPECT_EQ(run.status, 2);
        // Whoever pipes the output onwards must not receive half a result or an error text as
        // data, hence nothing at all may go there on a refusal.
        EXPECT_EQ(run.out, "");
        // The program's name and the reason are joined before the search, so the reason has to
        // follow the name directly instead of standing somewhere later in the text.
        EXPECT_TRUE(contains(run.err, "firepoint-plan: " + c.message)) << run.err;
        EXPECT_TRUE(contains(run.err, "Try 'firepoint-plan --help' for more information.\n")) << run.err;
    }
}

// What the number rule takes, as the run then uses and echoes it: a negative zero is 0.
TEST(CommandLine, NumbersAreReadAsTypedAndANegativeZeroIsZero) {
    const std::string mission = kExamples + "/sierra-foothills.json";
    // Parses without running, to see the values themselves. "-0" and "-0.0" begin with a dash and
    // must still be taken as the option's value, not as another option. "30.", ".5" and "1e1" are
    // the less usual decimal spellings that the rule accepts.
    const firepoint::tools::CommandOptions options = firepoint::tools::parseCommandOptions(
        {"--fires", "f.csv", "--mission", mission, "-o", "r.geojson", "--sorties", "--closing-hold", "-0",
         "--endurance", "30.", "--reserve", ".5", "--threads", "1e1", "--fire-height", "-0.0"});
    // The three values are optionals that are dereferenced below, so the test has to stop here
    // when one of them is empty.
    ASSERT_TRUE(options.closingHoldSeconds && options.enduranceMinutes && options.fireHeightMetres);
    EXPECT_EQ(*options.closingHoldSeconds, 0.0);
    // The comparison with 0.0 cannot show this, because -0.0 == 0.0 is true. Only the sign bit
    // tells a normalised zero from one that would be echoed as "-0".
    EXPECT_FALSE(std::signbit(*options.closingHoldSeconds));
    EXPECT_FALSE(std::signbit(*options.fireHeightMetres));
    EXPECT_EQ(*options.enduranceMinutes, 30.0);
    EXPECT_EQ(options.reservePercent, 0.5);
    // "1e1" is 10 whole threads. An exponent is fine for a count, while the leading zero of "010"
    // is refused in the cases above.
    EXPECT_EQ(options.threads, 10u);
}

// After "--" the text "-o" is the mission file. The run therefore fails on opening a file of that
// name, where the same word before the "--" would be reported as an option that lacks its value.
TEST(CommandLine, OperandsAfterDoubleDashAreFilesEvenWhenTheyLookLikeOptions) {
    const Captured run = runInProcess({"--plugin", kModule, "--", "-o"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(contains(run.err, "firepoint-plan: -o: cannot open")) << run.err;
}

// A standard output that cannot take the route (a full disk) fails the run, whichever writer
// wrote to it: the table through stdio, the GeoJSON through GDAL.
TEST(CommandLine, StandardOutputThatCannotBeWrittenIsAnError) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--plugin", kModule, kExamples + "/sierra-foothills.json"},
          std::vector<std::string>{"--plugin", kModule, kExamples + "/sierra-foothills.json", "-o", "-"}}) {
        // The two runs have 3 and 5 arguments, so the size is enough to name the one that failed:
        // 3 for the table, 5 for the GeoJSON.
        SCOPED_TRACE(arguments.size());
        // On Linux /dev/full opens like any file and fails each write with ENOSPC. A stdio stream
        // buffers, so a short output may meet that error only when it is flushed.
        std::FILE* full = std::fopen("/dev/full", "w");
        ASSERT_NE(full, nullptr);
        CapturedStream err;
        // The status is taken while the stream is still open. The command line must flush and
        // check the stream itself before it returns, because an error that first shows up in the
        // `fclose` below would come too late to change the status.
        const int status = firepoint::tools::runCommandLine(arguments, {full, err.stream()});
        std::fclose(full);
        EXPECT_EQ(status, 2);
        EXPECT_TRUE(contains(err.text(), "firepoint-plan: cannot write to standard output: No space left on device"))
            << err.text();
    }
}

// A fire given without a height is planned only where its ground height is known: from the
// terrain, or stated by the user. Nothing is planned above an invented 0 m.
TEST(CommandLine, FireWithoutHeightNeedsTerrainOrAStatedHeight) {
    const std::filesystem::path scratch = firepoint::testing::makeScratchDirectory("fire-height");
    // An empty path means that no directory was made. Going on would put the files into the
    // working directory, since an empty path joined with "m.json" is just "m.json".
    ASSERT_FALSE(scratch.empty());
    const std::string mission = (scratch / "m.json").string();
    // The fire has two coordinates and so no height, while origin and destination have three. That
    // leaves the fire's height as the one thing this mission lacks.
    firepoint::testing::writeFile(mission, R"({"fire": {"type": "Point", "coordinates": [-120.6532, 38.7241]},
        "origin": [-120.7001, 38.6952, 540.0], "destination": [-120.7001, 38.6952, 540.0],
        "relativeHeight": 150, "vehicle": {"minTurnAngle": 30}})");
    const Captured refused = runInProcess({"--plugin", kModule, mission});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(contains(refused.err,
                         "m.json: /fire: gives no height; give --dem to take the terrain's height or "
                         "--fire-height to state it"))
        << refused.err;
    // The same file, now with the ground height stated. The point over the fire lies at the stated
    // 612 m plus the mission's relative height of 150 m, which is the 762.00 in the table.
    const Captured stated = runInProcess({"--plugin", kModule, mission, "--fire-height", "612"});
    EXPECT_EQ(stated.status, 0) << stated.err;
    EXPECT_TRUE(contains(stated.out, "fireCor         Actpoint  -120.6532000   38.7241000    762.00")) << stated.out;
    std::filesystem::remove_all(scratch);
}

// In a wind every leg is timed at its ground speed, and one the vehicle cannot fly is refused;
// the mission's own "wind" holds unless --wind says otherwise.
TEST(CommandLine, TheWindTimesTheFlightAndRefusesWhatCannotBeFlown) {
    const std::filesystem::path scratch = firepoint::testing::makeScratchDirectory("wind");
    ASSERT_FALSE(scratch.empty());
    const std::string mission = kExamples + "/sierra-foothills.json";
    // The run in still air is the baseline: its 2671 s are the 44 min 31 s that the battery tests
    // below count with.
    const Captured still = runInProcess({"--plugin", kModule, mission});
    ASSERT_EQ(still.status, 0) << still.err;
    EXPECT_TRUE(contains(still.out, "(2671 s from take-off to landing at 10 m/s), of it")) << still.out;
    const Captured windy = runInProcess({"--plugin", kModule, mission, "--wind", "5,40"});
    ASSERT_EQ(windy.status, 0) << windy.err;
    EXPECT_TRUE(contains(windy.out, "to landing at 10 m/s in a wind of 5 m/s from 40 degrees), of it")) << windy.out;
    // The note about the wind alone would not prove that the legs were timed anew. The still-air
    // time must be gone as well.
    EXPECT_FALSE(contains(windy.out, "(2671 s from take-off")) << windy.out;

    std::string text = firepoint::testing::readFile(mission);
    // Puts a "wind" member in front of "preTurnAngle". The 14 is the length of that key with its
    // two quotes, and the key is written back after the new member. Should the example lose the
    // key, `find` gives npos and `replace` throws, so the test cannot go on with an unchanged
    // mission.
    text.replace(text.find("\"preTurnAngle\""), 14, "\"wind\": \"11,40\", \"preTurnAngle\"");
    const std::string stormy = (scratch / "stormy.json").string();
    firepoint::testing::writeFile(stormy, text);
    const std::string plan = (scratch / "m.plan").string();
    // The vehicle flies at 10 m/s and the wind blows at 11, so a leg straight into it would make
    // no headway. The mission is well formed and the arguments are valid, hence status 1 and not
    // 2.
    const Captured refused = runInProcess({"--plugin", kModule, stormy, "-o", plan});
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_TRUE(contains(refused.err, "stormy.json: not written: not flyable: the leg to ")) << refused.err;
    EXPECT_TRUE(contains(refused.err, "cannot be flown in a wind of 11 m/s from 40 degrees")) << refused.err;
    // A refused mission must leave no file behind that someone could load into an autopilot.
    EXPECT_FALSE(std::filesystem::exists(plan));
    // The same stormy file with `--wind 0,0`. A zero wind on the command line counts as given and
    // replaces the mission's own, and the plan that was refused a moment ago is written.
    const Captured calmed = runInProcess({"--plugin", kModule, stormy, "--wind", "0,0", "-o", plan});
    EXPECT_EQ(calmed.status, 0) << calmed.err;
    EXPECT_TRUE(std::filesystem::exists(plan));
    std::filesystem::remove_all(scratch);
}

// A battery nobody stated is not a battery checked: said once, for a mission and for a batch,
// with the longest flight written; with an endurance nothing is said.
TEST(CommandLine, WithoutAnEnduranceTheBatteryIsSaidNotToBeChecked) {
    const std::filesystem::path scratch = firepoint::testing::makeScratchDirectory("no-battery");
    ASSERT_FALSE(scratch.empty());
    std::string text = firepoint::testing::readFile(kExamples + "/sierra-foothills.json");
    // Cuts out the 18 characters of the member together with the comma before it, so that what
    // remains is still valid JSON.
    text.replace(text.find(", \"endurance\": 120"), 18, "");
    const std::string mission = (scratch / "m.json").string();
    firepoint::testing::writeFile(mission, text);
    const Captured single = runInProcess({"--plugin", kModule, mission});
    // An unknown battery is a remark on the error stream and no failure: the route is still
    // planned and the status stays 0.
    EXPECT_EQ(single.status, 0) << single.err;
    EXPECT_TRUE(
        contains(single.err,
                 "m.json: battery not checked: no endurance given (--endurance or the vehicle's \"endurance\"); "
                 "the mission flies 44 min 31 s\n"))
        << single.err;

    const std::string fires = (scratch / "fires.csv").string();
    // Two fires, so that a remark made once per fire would show up twice.
    firepoint::testing::writeFile(fires, "lon,lat,height\n-120.6532,38.7241,612\n-120.60,38.80,700\n");
    const std::vector<std::string> batch = {"--plugin",  kModule, "--fires", fires,
                                            "--mission", mission, "-o",      (scratch / "r.geojson").string()};
    const Captured unchecked = runInProcess(batch);
    EXPECT_EQ(unchecked.status, 0) << unchecked.err;
    const std::string said = "battery not checked: no endurance given";
    // The first and the last occurrence are the same one, so the remark does not repeat. Both
    // searches also agree when the text is absent, and it is the next check that shows it is
    // there.
    EXPECT_EQ(unchecked.err.find(said), unchecked.err.rfind(said)) << unchecked.err;
    EXPECT_TRUE(contains(unchecked.err, "; the longest flight written flies 1 h 17 min 05 s (fireId 2)\n"))
        << unchecked.err;
    std::vector<std::string> checked = batch;
    // With 120 minutes and a 20 % reserve a flight may take 96 minutes. The longest here takes 1 h
    // 17 min 05 s, so the whole batch passes and there is nothing left to remark on.
    checked.insert(checked.end(), {"--endurance", "120"});
    const Captured withBattery = runInProcess(checked);
    EXPECT_EQ(withBattery.status, 0) << withBattery.err;
    EXPECT_FALSE(contains(withBattery.err, said)) << withBattery.err;
    std::filesystem::remove_all(scratch);
}

// The example flies 44 min 31 s (asked for 15 m/s, timed at the 10 it flies); a battery must cover
// that and keep its reserve.
TEST(CommandLine, MissionsLongerThanTheBatteryAllowsAreNotWritten) {
    const std::filesystem::path scratch = firepoint::testing::makeScratchDirectory("endurance");
    ASSERT_FALSE(scratch.empty());
    const std::string mission = kExamples + "/sierra-foothills.json";
    const std::string plan = (scratch / "m.plan").string();
    struct Case {
        std::vector<std::string> options;
        int status;
        std::string message;
        std::string margin;  // the table's battery line
    };
    // The flight is the same in each case and only the battery changes. 60 min less 20 % leaves 48
    // min, 3 min 29 s more than the flight needs. 30 min leaves 24 and is too short even without a
    // reserve. 60 min with half held back leaves 30, so landing eats 14 min 31 s of the reserve.
    // 50 min with no reserve leaves 5 min 29 s.
    const Case cases[] = {
        {{"--endurance", "60"},
         0,
         "",
         "battery: 44 min 31 s of 1 h 00 min 00 s: 15 min 29 s (26 %) left at landing, 3 min 29 s above the 20 % "
         "reserve\n"},
        {{"--endurance", "30"},
         1,
         "not written: the mission flies 44 min 31 s, more than the 24 min 00 s that 30 min of endurance give "
         "with a 20 % reserve",
         "battery: 44 min 31 s of 30 min 00 s: 14 min 31 s (48 %) short of the landing\n"},
        {{"--endurance", "60", "--reserve", "50"},
         1,
         "more than the 30 min 00 s that 60 min of endurance give with a 50 % reserve",
         "battery: 44 min 31 s of 1 h 00 min 00 s: 15 min 29 s (26 %) left at landing, 14 min 31 s into the 50 % "
         "reserve\n"},
        {{"--endurance", "50", "--reserve", "0"},
         0,
         "",
         "battery: 44 min 31 s of 50 min 00 s: 5 min 29 s (11 %) left at landing, 5 min 29 s above the 0 % "
         "reserve\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> arguments = {"--plugin", kModule, mission, "-o", plan};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Captured run = runInProcess(arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_TRUE(contains(run.err, c.message)) << run.err;
        // The plan exists exactly when the run succeeded, so a mission refused for its battery is
        // not written even in part.
        EXPECT_EQ(std::filesystem::exists(plan), c.status == 0);
        // The 1243 s agree with the planner's constants: 3 s over the fire, 10 s at each of the
        // four side middles and 1200 s at the closing point. 1243 of 2671 s is 46.5 %, printed as
        // 47.
        EXPECT_TRUE(contains(run.out,
                             "flight time: 44 min 31 s (2671 s from take-off to landing at 10 m/s), of it "
                             "holding 1243 s (47 %)"))
            << run.out;
        // The battery line is part of the table on the output stream and is expected for refused
        // missions too, where it shows by how much the battery falls short.
        EXPECT_TRUE(contains(run.out, c.margin)) << run.out;
        // The cases share one path. Without this the plan of a case that succeeded would still be
        // there when a refused case checks that none exists.
        std::filesystem::remove(plan);
    }

    // The vehicle's own speed and endurance, from the mission file, for a fire list too: at 6 m/s
    // the flight takes 56 min 15 s instead of 44 min 31 s.
    std::string text = firepoint::testing::readFile(mission);
    // Swaps the 16 characters of the endurance member for a speed and a smaller battery. 45 min
    // less the 20 % reserve gives the 36 min in the message. The flight grows by less than the
    // ratio of the speeds, since the seconds spent holding do not depend on the speed.
    text.replace(text.find("\"endurance\": 120"), 16, "\"cruiseSpeed\": 6, \"endurance\": 45");
    const std::string slow = (scratch / "slow.json").string();
    firepoint::testing::writeFile(slow, text);
    const Captured single = runInProcess({"--plugin", kModule, slow});
    EXPECT_EQ(single.status, 1) << single.err;
    EXPECT_TRUE(contains(single.err,
                         "slow.json: not written: the mission flies 56 min 15 s, more than the 36 min 00 s that "
                         "45 min of endurance give with a 20 % reserve"))
        << single.err;
    const std::string fires = (scratch / "fires.csv").string();
    firepoint::testing::writeFile(fires, "lon,lat,height\n-120.6532,38.7241,612\n-120.70,38.70,540\n");
    // The same vehicle for a list of two fires: the first flies too long and the second fits. One
    // fire left out is enough for status 1, though the other is still planned and counted in the
    // summary.
    const Captured batch = runInProcess(
        {"--plugin", kModule, "--fires", fires, "--mission", slow, "-o", (scratch / "r.geojson").string()});
    EXPECT_EQ(batch.status, 1) << batch.err;
    EXPECT_TRUE(contains(batch.err, "fires.csv: row 1 (fireId 1): not planned: the mission flies 56 min 15 s"))
        << batch.err;
    EXPECT_FALSE(contains(batch.err, "row 2")) << batch.err;
    EXPECT_TRUE(contains(batch.out, "1 of 2 fires planned, 1 not")) << batch.out;
    std::filesystem::remove_all(scratch);
}

// The help is made from the table the parser reads: every column name the fire reader takes is
// named, and every option is described.
TEST(CommandLine, HelpNamesWhatTheParserAndTheFireReaderTake) {
    const Captured help = runInProcess({"--help"});
    ASSERT_EQ(help.status, 0);
    EXPECT_TRUE(contains(help.out, "(longitude/lon/lng/long/x, latitude/lat/y, and height/elevation/altitude/alt/z"))
        << help.out;
    // The names come from the fire reader's own table, so a longitude name added there must reach
    // the help or this fails.
    for (const char* name : firepoint::tools::kLongitudeColumnNames) EXPECT_TRUE(contains(help.out, name)) << name;
    // The spaces and the line break belong to what is checked: they fix the layout, in which a
    // description follows its option on the same line or, after a long one such as `--reserve
    // PERCENT`, starts on the next.
    for (const char* option : {"-o, --output FILE  ", "--threads N    planning threads", "--reserve PERCENT\n",
                               "(default 20)", "(default 30)", "--raise-loop   lift"}) {
        EXPECT_TRUE(contains(help.out, option)) << option;
    }
    // Walks the help line by line and keeps each within 90 bytes, the line break not counted.
    // `start` moves past each break, which is also where the next search begins.
    std::size_t start = 0;
    for (std::size_t end = help.out.find('\n'); end != std::string::npos; end = help.out.find('\n', start)) {
        EXPECT_LE(end - start, 90u) << help.out.substr(start, end - start);
        start = end + 1;
    }
    // A reserve just below the whole endurance is a reserve (the range is CLI11's, ending below
    // 100), which leaves the example's battery too little.
    const Captured nearlyAll =
        runInProcess({"--plugin", kModule, "--reserve", "99.9", kExamples + "/sierra-foothills.json"});
    EXPECT_EQ(nearlyAll.status, 1) << nearlyAll.err;
    EXPECT_TRUE(contains(nearlyAll.err, "with a 99.9 % reserve")) << nearlyAll.err;
}

// Every format that holds many routes is named where a user is sent to choose one: in the help and
// in the refusals of a MAVLink mission for many routes or many sorties.
TEST(CommandLine, EveryFormatThatWorksIsNamedInTheHelpAndTheUsageMessages) {
    // Neither refusal reads f.csv, which does not exist: the extension of the output settles the
    // matter first.
    const std::string mission = kExamples + "/sierra-foothills.json";
    const Captured help = runInProcess({"--help"});
    const Captured manyRoutes = runInProcess({"--fires", "f.csv", "--mission", mission, "-o", "all.plan"});
    const Captured manySorties =
        runInProcess({"--fires", "f.csv", "--mission", mission, "--sorties", "-o", "all.waypoints"});
    ASSERT_EQ(manyRoutes.status, 2);
    ASSERT_EQ(manySorties.status, 2);
    for (const char* extension : {".geojson", ".kml", ".gpx", ".gpkg", ".csv", ".fgb"}) {
        SCOPED_TRACE(extension);
        // The extension must be followed by a space or a comma, so a longer extension that merely
        // begins with the same letters does not count as naming this one.
        EXPECT_TRUE(contains(help.out, std::string(extension) + " ") ||
                    contains(help.out, std::string(extension) + ","))
            << help.out;
        EXPECT_TRUE(contains(manyRoutes.err, extension)) << manyRoutes.err;
        EXPECT_TRUE(contains(manySorties.err, extension)) << manySorties.err;
    }
    EXPECT_TRUE(contains(help.out, ".plan (ground-station plan file)")) << help.out;
}

// The battery a fire is planned with: --endurance over the vehicle's "endurance", which holds
// where the command line gives none.
TEST(CommandLine, EnduranceOnTheCommandLineOverridesTheVehicles) {
    using firepoint::tools::parseCommandOptions;
    // Built by hand instead of being read from a file, so the battery is the only thing set. The
    // example's path is there because the parser insists on a mission operand; its own endurance
    // plays no part.
    firepoint::tools::MissionFile mission;
    mission.enduranceMinutes = 30.0;
    const std::string file = kExamples + "/sierra-foothills.json";
    // `planningSetupFor` needs no qualification or using declaration, as it is found through the
    // namespace of its argument types.
    EXPECT_EQ(planningSetupFor(parseCommandOptions({"--endurance", "90", file}), mission).enduranceMinutes, 90.0);
    EXPECT_EQ(planningSetupFor(parseCommandOptions({file}), mission).enduranceMinutes, 30.0);
    mission.enduranceMinutes.reset();
    EXPECT_EQ(planningSetupFor(parseCommandOptions({"--endurance", "90", file}), mission).enduranceMinutes, 90.0);
    // With neither source the value stays empty instead of becoming 0, so "no battery stated"
    // remains distinct from a battery that allows no flight.
    EXPECT_FALSE(planningSetupFor(parseCommandOptions({file}), mission).enduranceMinutes);
}

TEST(CommandLine, HelpAndVersionGoToTheOutputStream) {
    const Captured help = runInProcess({"-h"});
    EXPECT_EQ(help.status, 0);
    // `rfind` with position 0 can match only at the very start, which makes this a test of how the
    // help begins: nothing may be printed before the usage line.
    EXPECT_EQ(help.out.rfind("Usage: firepoint-plan [options] MISSION.json\n", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    const Captured version = runInProcess({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("firepoint-plan ") + FIREPOINT_VERSION + "\n");
}

// In process and as a program, the same arguments give the same bytes on both streams.
TEST(CommandLine, PlansInProcessAsTheProgramDoes) {
    const std::filesystem::path scratch = firepoint::testing::makeScratchDirectory("command-line");
    ASSERT_FALSE(scratch.empty());
    // Three different ways through the program: the table, GeoJSON written to the output stream by
    // "-o -", and a fire given as a polygon. No status is stated for any of them, only that both
    // ways of running agree on it.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--plugin", kModule, kExamples + "/alpine-ridge-ccw.json"},
          std::vector<std::string>{"--plugin", kModule, kExamples + "/chukotka-antimeridian.json", "-o", "-"},
          std::vector<std::string>{"--plugin", kModule, kExamples + "/polygon-fire.json"}}) {
        SCOPED_TRACE(arguments[2]);
        const Captured inProcess = runInProcess(arguments);
        const firepoint::testing::Outcome program =
            firepoint::testing::runProgram(FIREPOINT_PLAN_PROGRAM, arguments, {}, scratch);
        EXPECT_EQ(inProcess.status, program.status);
        EXPECT_EQ(inProcess.out, program.out);
        EXPECT_EQ(inProcess.err, program.err);
        // Two runs that print nothing would agree on everything, so at least one stream must hold
        // some text for the comparison to mean anything.
        EXPECT_FALSE(inProcess.out.empty() && inProcess.err.empty());
    }
    std::filesystem::remove_all(scratch);
}

}  // namespace
