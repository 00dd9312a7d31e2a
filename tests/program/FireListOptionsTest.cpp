// A fire list as analysts give it: detections merged into fires, ids from the list's own column,
// and columns whose names readers take for their own kept apart, in every output of a batch.
#include <gdal_utils.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "VectorFileReader.h"

namespace {

namespace fs = std::filesystem;
using firepoint::testing::Outcome;
using firepoint::testing::readFile;
using firepoint::testing::readVectorFile;
using firepoint::testing::runProgram;
using firepoint::testing::writeFile;

// Path of the built planner, fixed at compile time by a macro. The tests run it as a separate
// process and judge it only by its exit status, its error text and the files it leaves, so a
// reworded message or a renamed output column shows up here.
const std::string kProgram = FIREPOINT_PLAN_PROGRAM;

// A multirotor's base with 60 minutes of battery, a few kilometres from the fires: a sortie with
// short holds; a fire planned alone, with the planner's 20-minute hold, takes --endurance 90.
constexpr char kTemplate[] = R"({
  "name": "base",
  "origin": [-120.7001, 38.6952, 540.0],
  "destination": [-120.7001, 38.6952, 540.0],
  "relativeHeight": 150,
  "vehicle": { "minTurnAngle": 30, "endurance": 60 },
  "properties": { "rectWidth": 120, "rectHeight": 80, "rectRotate": 0, "rectClockwise": true }
})";

// Three 375 m pixels of one fire over two passes (rows 1, 2, 4; row 2 the hottest), and one
// fire of one pixel 9 km away, in the public active-fire layout.
constexpr char kDetections[] =
    "latitude,longitude,bright_ti4,scan,track,acq_date,acq_time,satellite,instrument,confidence,version,bright_ti5,"
    "frp,daynight\n"
    "38.72410,-120.65320,330.1,0.39,0.36,2026-08-02,0942,N,VIIRS,n,2.0NRT,290.2,5.2,D\n"
    "38.72700,-120.65100,345.7,0.39,0.36,2026-08-02,0942,N,VIIRS,h,2.0NRT,291.5,21.7,D\n"
    "38.64370,-120.67230,331.0,0.39,0.36,2026-08-02,0942,N,VIIRS,n,2.0NRT,289.0,3.1,D\n"
    "38.72550,-120.64900,333.3,0.39,0.36,2026-08-01,2118,1,VIIRS,n,2.0NRT,288.0,7.9,N\n";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Moves on by one character after a match, so overlapping matches count too. The tests compare the
// result with 1 where a message must be said, but not repeated for every fire or output feature.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Names only, without the folder. Directory iteration has no set order, so the names are sorted
// bytewise, which puts capitals before small letters; the tests compare whole lists and rely on
// that. A folder that does not exist throws.
std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A final newline adds no empty last line, so a header and two rows give exactly 3 elements.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// Gives each test its own scratch folder holding the base mission, so files left by one test
// cannot affect the file lists another one checks.
class FireListOptions : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = firepoint::testing::makeScratchDirectory("fire-list-options");
        // A fatal check, so the template is never written to a path relative to wherever the test
        // happens to run.
        ASSERT_FALSE(scratch_.empty());
        writeFile(scratch_ / "base.json", kTemplate);
    }
    void TearDown() override { fs::remove_all(scratch_); }

    // Returns the full path, ready for the command line. A second call with the same name replaces
    // the first list, which the refused lists below make use of.
    std::string file(const std::string& name, const std::string& text) {
        writeFile(scratch_ / name, text);
        return (scratch_ / name).string();
    }

    // The arguments are taken by value because the list and the template are put in front of them;
    // a test passes only the options it is about.
    Outcome plan(const std::string& fires, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--fires", fires, "--mission", (scratch_ / "base.json").string()});
        return runProgram(kProgram, arguments, {}, scratch_);
    }

    fs::path scratch_;
};

// Rows 1, 2 and 4 lie roughly 240 to 400 m from one another, within the 750 m limit, while row 3
// is about 9 km off. Four detections therefore become two fires, and the same grouping is checked
// in mission files, in one GeoJSON file and in sorties.
TEST_F(FireListOptions, MergedDetectionsArePlannedAsFiresInEveryOutput) {
    const std::string list = file("detections.csv", kDetections);
    const std::string said =
        "detections.csv: merged 4 detections closer than 750 m into 2 fires, each standing at its detection with "
        "the greatest frp";

    const Outcome missions = plan(list, {"--merge-within", "750", "--fire-height", "600", "--endurance", "90", "-o",
                                         (scratch_ / "missions/{fireId}.plan").string()});
    ASSERT_EQ(missions.status, 0) << missions.err;
    EXPECT_EQ(occurrences(missions.err, said), 1u) << missions.err;
    // A merged fire goes by the row of its strongest detection: row 2 has frp 21.7 against 5.2 and
    // 7.9, so the file is 2.plan and there is no 1.plan or 4.plan.
    EXPECT_EQ(filesIn(scratch_ / "missions"), (std::vector<std::string>{"2.plan", "3.plan", "index.csv"}));
    const std::vector<std::string> index = lines(readFile(scratch_ / "missions/index.csv"));
    ASSERT_EQ(index.size(), 3u);
    EXPECT_EQ(index[0], "fireId,row,file,status,reason,flightTime,clearance,warnings,memberRows");
    EXPECT_EQ(index[1].rfind("2,2,2.plan,planned,", 0), 0u) << index[1];
    // The last six characters are the comma and the whole memberRows cell, so an additional or
    // absent row number fails. The flight figures in between are left unchecked.
    EXPECT_EQ(index[1].substr(index[1].size() - 6), ",1;2;4") << index[1];
    EXPECT_EQ(index[2].substr(index[2].size() - 2), ",3") << index[2];

    const fs::path routes = scratch_ / "routes.geojson";
    const Outcome one =
        plan(list, {"--merge-within", "750", "--fire-height", "600", "--endurance", "90", "-o", routes.string()});
    ASSERT_EQ(one.status, 0) << one.err;
    const auto back = readVectorFile(routes);
    const auto points = back.ofType(wkbPoint);
    // Two fires share the 22 points. Index 1 belongs to the merged fire, and index 11 is the first
    // point of the second.
    ASSERT_EQ(points.size(), 22u);
    const auto& merged = *points[1];  // the fire's own point
    EXPECT_EQ(merged.field("fireId"), "2");
    EXPECT_NEAR(merged.vertices[0][0], -120.651, 1e-9);
    EXPECT_NEAR(merged.vertices[0][1], 38.727, 1e-9);
    EXPECT_EQ(merged.field("confidence"), "h") << "the placing detection's own attributes";
    EXPECT_EQ(merged.field("detections"), "3");
    // As written: OGR's GeoJSON reader would spell the times its own way.
    const std::string text = readFile(routes);
    // The first time comes from row 4, the last row of the group, so the span has to be found by
    // comparing times and not by list order. The acq_time 0942 must keep its leading zero to read
    // as 09:42.
    EXPECT_TRUE(
        contains(text, "\"firstAcquired\": \"2026-08-01T21:18:00Z\", \"lastAcquired\": \"2026-08-02T09:42:00Z\""))
        << text.substr(0, 2000);
    EXPECT_EQ(merged.field("greatestFrp"), "21.7");
    EXPECT_EQ(merged.field("memberRows"), "1;2;4");
    EXPECT_EQ(points[11]->field("memberRows"), "3");

    const Outcome sorties = plan(list, {"--merge-within", "750", "--fire-height", "600", "--sorties", "--closing-hold",
                                        "60", "-o", (scratch_ / "sorties/{sortieId}.plan").string()});
    ASSERT_EQ(sorties.status, 0) << sorties.err;
    const std::string sortieIndex = readFile(scratch_ / "sorties/index.csv");
    EXPECT_TRUE(contains(lines(sortieIndex)[0], ",memberRows")) << sortieIndex;
    // Both fires fit one sortie, whose cell joins the member rows of its fires with " | ". Either
    // order passes, since the planner chooses which fire is flown first.
    EXPECT_TRUE(contains(sortieIndex, "1;2;4 | 3") || contains(sortieIndex, "3 | 1;2;4")) << sortieIndex;
}

TEST_F(FireListOptions, AnIdColumnNamesTheMissionsAndIsCheckedBeforeAnythingIsWritten) {
    const std::string list = file("incidents.csv",
                                  "incident,latitude,longitude\n"
                                  "CA-ENF/0942,38.7241,-120.6532\n"
                                  "Camp Fire,38.6437,-120.6723\n");
    const fs::path folder = scratch_ / "missions";
    fs::create_directories(folder);
    // A plan file and an unrelated text file are put in the folder beforehand: the first must be
    // moved aside by the run, the second must stay where it is.
    writeFile(folder / "old-fire.plan", "an earlier run's mission");
    writeFile(folder / "notes.txt", "the crew's notes");
    const Outcome run = plan(list, {"--id-column", "incident", "--fire-height", "600", "--endurance", "90", "-o",
                                    (folder / "{fireId}.plan").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> files = filesIn(folder);
    ASSERT_EQ(files.size(), 5u) << run.err;
    // "superseded-" sorts after the capitals, "index.csv" and "notes.txt", so it is the last name.
    // It is matched by its beginning and then dropped, leaving the rest to be compared exactly.
    EXPECT_EQ(files.back().rfind("superseded-", 0), 0u) << "a mission no fire of this list has is moved aside";
    files.pop_back();
    EXPECT_EQ(files, (std::vector<std::string>{"CA-ENF_0942.plan", "Camp_Fire.plan", "index.csv", "notes.txt"}));
    const std::vector<std::string> index = lines(readFile(folder / "index.csv"));
    ASSERT_EQ(index.size(), 3u);
    // The index keeps the id as the list spells it, while the file name has "_" for the slash:
    // CA-ENF/0942 is found in CA-ENF_0942.plan. The index is thus the link from a file back to its
    // incident.
    EXPECT_EQ(index[1].rfind("CA-ENF/0942,1,CA-ENF_0942.plan,planned,", 0), 0u) << index[1];
    EXPECT_EQ(index[2].rfind("Camp Fire,2,Camp_Fire.plan,planned,", 0), 0u) << index[2];

    struct Case {
        const char* list;
        const char* message;
    };
    // One list for each way an id column can fail: an id used twice, an empty id, and no such
    // column. The first message stops before the list's path, which differs from run to run.
    const Case refused[] = {
        {"incident,latitude,longitude\nA1,38.7241,-120.6532\nA2,38.6437,-120.6723\nA1,38.7,-120.7\n",
         "cannot take fire ids from column \"incident\" of " /* path */ ""},
        {"incident,latitude,longitude\nA1,38.7241,-120.6532\n,38.6437,-120.6723\n", "row 2 has no id"},
        {"name,latitude,longitude\nA1,38.7241,-120.6532\n", "has no column \"incident\""},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.list);
        // The address difference gives the position in the array, so each case has its own output
        // folder. This works only while c is a reference into refused; a copy would have an
        // unrelated address.
        const fs::path empty = scratch_ / ("refused" + std::to_string(&c - refused));
        const Outcome bad = plan(file("bad.csv", c.list), {"--id-column", "incident", "--fire-height", "600", "-o",
                                                           (empty / "{fireId}.plan").string()});
        EXPECT_EQ(bad.status, 2) << bad.err;
        EXPECT_TRUE(contains(bad.err, c.message)) << bad.err;
        EXPECT_FALSE(fs::exists(empty)) << "nothing is written for a list whose ids cannot name its fires";
    }
    // The loop left its last list in bad.csv, so the first is written again. This run asks for a
    // single output file instead of one per fire, and the message must still name both rows, 1 and
    // 3.
    const Outcome duplicate =
        plan(file("bad.csv", refused[0].list), {"--id-column", "incident", "--fire-height", "600", "-o", "x.geojson"});
    EXPECT_TRUE(contains(duplicate.err, "rows 1 and 3 have one id \"A1\"")) << duplicate.err;
}

TEST_F(FireListOptions, ColumnsReadersTakeForTheirOwnAreWrittenUnderNamesOfTheirOwn) {
    // "id" as a GeoJSON reader's feature id, "X", "Y", "Z" as the CSV output's own columns.
    const std::string list = file("named.csv",
                                  "id,longitude,latitude,height,X,Y,Z,fid,Time\n"
                                  "7,-120.6532,38.7241,612,a,b,c,d,noon\n"
                                  "7,-120.6723,38.6437,686,e,f,g,h,dusk\n");
    const fs::path csv = scratch_ / "routes.csv";
    // No --fire-height here, because the list's own height column supplies 612 and 686.
    const Outcome run = plan(list, {"--endurance", "90", "-o", csv.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string header = lines(readFile(csv))[0];
    std::set<std::string> names;
    std::istringstream cells(header);
    for (std::string name; std::getline(cells, name, ',');) {
        // insert reports false for a name already in the set, which catches a list column that
        // shares its name with one of the output's own.
        EXPECT_TRUE(names.insert(name).second) << name << " twice in " << header;
    }
    for (const char* renamed : {"fire_id", "fire_X", "fire_Y", "fire_Z", "fire_fid", "fire_Time"}) {
        EXPECT_EQ(names.count(renamed), 1u) << renamed << " in " << header;
    }
    EXPECT_EQ(occurrences(run.err,
                          "column \"id\" is written as \"fire_id\" (GeoJSON readers take it as the "
                          "feature id)"),
              1u)
        << run.err;
    // Six renamings for the six names above; a seventh would mean that an ordinary column such as
    // height was renamed as well.
    EXPECT_EQ(occurrences(run.err, "is written as"), 6u) << run.err;

    // The copy the renaming is for: GeoJSON into a GeoPackage, whose feature ids must differ.
    const fs::path geojson = scratch_ / "routes.geojson";
    // Both rows have id 7. Taken as feature ids, these would clash in the GeoPackage, so the copy
    // holds all 22 points only if the column went out under another name.
    ASSERT_EQ(plan(list, {"--endurance", "90", "-o", geojson.string()}).status, 0);
    // The drivers must be registered before GDALOpenEx can recognise any format.
    GDALAllRegister();
    GDALDatasetH source = GDALOpenEx(geojson.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    ASSERT_NE(source, nullptr);
    // GDAL reads this array up to the null entry, and its C interface takes a non-const char**,
    // hence the cast.
    const char* const translate[] = {"-f", "GPKG", nullptr};
    GDALVectorTranslateOptions* options = GDALVectorTranslateOptionsNew(const_cast<char**>(translate), nullptr);
    int failed = 0;
    const std::string copy = (scratch_ / "copy.gpkg").string();
    GDALDatasetH copied = GDALVectorTranslate(copy.c_str(), nullptr, 1, &source, options, &failed);
    GDALVectorTranslateOptionsFree(options);
    // The flag reports wrong usage only; a translation that fails otherwise is seen by the null
    // result checked next.
    EXPECT_EQ(failed, 0);
    ASSERT_NE(copied, nullptr);
    // Closing writes out what is still buffered, so it has to come before the copy is read back.
    GDALClose(copied);
    GDALClose(source);
    EXPECT_EQ(readVectorFile(copy).ofType(wkbPoint).size(), 22u);
}

TEST_F(FireListOptions, SortieFilesRenameTheListsOrderAndSortieIdColumns) {
    const std::string list = file("ordered.csv",
                                  "order,sortieId,longitude,latitude,height\n"
                                  "1,A,-120.6532,38.7241,612\n"
                                  "2,B,-120.6723,38.6437,686\n");
    const fs::path output = scratch_ / "sorties.geojson";
    const Outcome run = plan(list, {"--sorties", "--closing-hold", "60", "-o", output.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto back = readVectorFile(output);
    const auto points = back.ofType(wkbPoint);
    ASSERT_EQ(points.size(), 22u);
    std::set<std::string> orders;
    for (const auto* point : points) {
        // The list's order values must survive under the new name, while "order" now holds the
        // output's own. Likewise sortieId must read 1, not the list's A or B.
        orders.insert(point->field("fire_order"));
        EXPECT_TRUE(point->field("order") == "1" || point->field("order") == "2") << point->field("order");
        EXPECT_EQ(point->field("sortieId"), "1");
    }
    EXPECT_EQ(orders, (std::set<std::string>{"1", "2"}));
    EXPECT_TRUE(contains(run.err, "column \"sortieId\" is written as \"fire_sortieId\" (this output's own field)"))
        << run.err;
}

// Each kind of point is counted from 0, so without the prefixes the waypoint, the first route
// point and the first track point would all be fire 0.
TEST_F(FireListOptions, AGpxListsWaypointsRoutePointsAndTrackPointsKeepTheirIdsApart) {
    const std::string list = file("walked.gpx", R"(<?xml version="1.0"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
<wpt lat="38.7241" lon="-120.6532"><ele>612</ele></wpt>
<rte><rtept lat="38.6437" lon="-120.6723"><ele>686</ele></rtept><rtept lat="38.7100" lon="-120.6900"><ele>600</ele></rtept></rte>
<trk><trkseg><trkpt lat="38.7500" lon="-120.7100"><ele>620</ele></trkpt><trkpt lat="38.6700" lon="-120.7400"><ele>660</ele></trkpt></trkseg></trk>
</gpx>
)");
    const Outcome run = plan(list, {"--sorties", "--closing-hold", "60", "--endurance", "120", "-o",
                                    (scratch_ / "sorties/{sortieId}.plan").string()});
    // The route and the track, lines, are not planned.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(occurrences(run.err, "its 2 route points and 2 track points are planned as fires"), 1u) << run.err;
    std::vector<std::string> flown;
    for (const std::string& row : lines(readFile(scratch_ / "sorties/index.csv"))) {
        std::istringstream cells(row);
        std::string sortie, ids;
        std::getline(cells, sortie, ',');
        std::getline(cells, ids, ',');
        // Skips the header and any row without a sortie, so only fires that are really flown are
        // collected.
        if (sortie.empty() || sortie == "sortieId") continue;
        std::istringstream each(ids);
        for (std::string id; std::getline(each, id, ';');) flown.push_back(id);
    }
    std::sort(flown.begin(), flown.end());
    // The ids are sorted because flying order is the planner's choice. They are kept in a vector,
    // not a set, so a fire flown twice would fail as surely as one left out.
    EXPECT_EQ(flown, (std::vector<std::string>{"0", "rtept-0", "rtept-1", "trkpt-0", "trkpt-1"}));
}

}  // namespace
