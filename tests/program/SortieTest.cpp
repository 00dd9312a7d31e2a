// Sorties of many fires from one base, planned with the built firepoint-plan: the missions and
// the index read back, and every fire's route checked against the planner's own for the flight
// around it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "TestRaster.h"
#include "VectorFileReader.h"

namespace {

namespace fs = std::filesystem;
using firepoint::testing::FeatureRead;
using firepoint::testing::Outcome;
using firepoint::testing::readFile;
using firepoint::testing::readVectorFile;
using firepoint::testing::runProgram;
using firepoint::testing::writeFile;
using Json = nlohmann::json;

const std::string kProgram = FIREPOINT_PLAN_PROGRAM;

// A multirotor's base with 40 minutes of battery: 32 of them to fly with the 20 % reserve.
constexpr char kTemplate[] = R"({
  "name": "base",
  "origin": [-120.7001, 38.6952, 540.0],
  "destination": [-120.7001, 38.6952, 540.0],
  "relativeHeight": 150,
  "vehicle": { "minTurnAngle": 30, "endurance": 40 },
  "properties": { "rectWidth": 120, "rectHeight": 80, "rectRotate": 0, "rectClockwise": true }
})";
// 1920 s, the "32 min 00 s" quoted in the reason for the fire left out. It repeats the endurance
// of kTemplate, so the two must change together.
constexpr double kUsableSeconds = 40 * 60 * 0.8;

// Eight fires within 7 km of the base, and one 100 km away that no sortie reaches (row 9).
constexpr char kFires[] =
    "name,longitude,latitude,height\n"
    "a,-120.6723,38.6437,686.6\n"
    "b,-120.7318,38.6437,640.0\n"
    "c,-120.6532,38.7241,612.0\n"
    "d,-120.7600,38.7300,700.0\n"
    "e,-120.6400,38.6800,650.0\n"
    "f,-120.7100,38.7500,620.0\n"
    "g,-120.6900,38.7100,600.0\n"
    "h,-120.7400,38.6700,660.0\n"
    "far,-119.5500,38.6952,900.0\n";

// The cells of one CSV line, quoted cells unquoted.
std::vector<std::string> csvCells(const std::string& line) {
    // Starting with one empty cell means a line has one cell more than it has separating commas:
    // "a,,b" gives three cells, and an empty line gives one.
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // A doubled quote inside a quoted cell stands for one quote character. This must be tested
        // before the plain quote below, which would close the cell. For example, "a ""b""" with
        // its outer quotes becomes a "b".
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            cells.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    return cells;
}

// The rows of a CSV with a header (no line breaks in its cells), as maps from column to cell.
std::vector<std::map<std::string, std::string>> readCsv(const fs::path& path) {
    std::istringstream text(readFile(path));
    std::string line;
    std::getline(text, line);
    const std::vector<std::string> columns = csvCells(line);
    std::vector<std::map<std::string, std::string>> rows;
    while (std::getline(text, line)) {
        const std::vector<std::string> cells = csvCells(line);
        // A row of the wrong width is reported but still read. The loop below stops at the shorter
        // of the two sizes, so a missing cell has no entry in the map, and at() on its column then
        // throws.
        EXPECT_EQ(cells.size(), columns.size()) << line;
        std::map<std::string, std::string> row;
        for (std::size_t c = 0; c < columns.size() && c < cells.size(); ++c) row[columns[c]] = cells[c];
        rows.push_back(row);
    }
    return rows;
}

// Knows nothing of quotes, which is enough for kFires and the fireIds lists. A separator at the
// very end adds no empty part, and an empty text gives no parts.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);) parts.push_back(part);
    return parts;
}

class Sorties : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = firepoint::testing::makeScratchDirectory("sorties");
        // A fatal failure here ends SetUp and keeps the test body from running, so nothing is
        // written relative to an empty path.
        ASSERT_FALSE(scratch_.empty());
        writeFile(scratch_ / "base.json", kTemplate);
        writeFile(scratch_ / "fires.csv", kFires);
    }
    void TearDown() override { fs::remove_all(scratch_); }

    // Puts the common arguments before the test's own. The two input paths are fixed, so a test
    // that needs another template or other fires overwrites base.json or fires.csv before it calls
    // this.
    Outcome plan(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--fires", (scratch_ / "fires.csv").string(), "--mission",
                                             (scratch_ / "base.json").string(), "--sorties"});
        return runProgram(kProgram, arguments, {}, scratch_);
    }

    fs::path scratch_;
};

TEST_F(Sorties, EveryReachableFireFliesOnceInASortieWithinTheBatteryFromTheBaseAndBack) {
    const Outcome run = plan({"--closing-hold", "60", "-o", (scratch_ / "sorties/{sortieId}.plan").string(), "--svg",
                              (scratch_ / "sorties.svg").string()});
    ASSERT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("row 9 (fireId 9): not flown: no sortie reaches it and returns"), std::string::npos)
        << run.err;

    const std::vector<std::map<std::string, std::string>> index = readCsv(scratch_ / "sorties/index.csv");
    std::multiset<std::string> flown;
    std::size_t sorties = 0;
    for (const auto& row : index) {
        if (row.at("status") == "left out") {
            EXPECT_EQ(row.at("fireIds"), "9");
            EXPECT_NE(row.at("reason").find("more than the 32 min 00 s"), std::string::npos) << row.at("reason");
            continue;
        }
        ++sorties;
        SCOPED_TRACE("sortie " + row.at("sortieId"));
        EXPECT_EQ(row.at("status"), "flown");
        // Whole seconds, as the fire list's index and the table give them.
        EXPECT_EQ(row.at("closingHold"), "60");
        EXPECT_EQ(row.at("flightTime").find_first_not_of("0123456789"), std::string::npos) << row.at("flightTime");
        EXPECT_EQ(row.at("batteryMargin").find_first_not_of("0123456789"), std::string::npos);
        const double seconds = std::stod(row.at("flightTime"));
        EXPECT_LE(seconds, kUsableSeconds);
        EXPECT_NEAR(std::stod(row.at("batteryMargin")), kUsableSeconds - seconds, 0.11);
        const std::vector<std::string> fires = split(row.at("fireIds"), ';');
        flown.insert(fires.begin(), fires.end());

        // The mission: the camera on the first fire, the take-off at the base, each fire's route
        // with the camera set on it before, five pictures a fire, the 60 s hold at every closing
        // point, the landing at the base.
        const Json mission = Json::parse(readFile(scratch_ / "sorties" / row.at("file")))["mission"];
        const Json& items = mission["items"];
        EXPECT_EQ(items.front()["command"], 195);
        EXPECT_EQ(items[1]["command"], 22);
        EXPECT_EQ(items.back()["command"], 21);
        EXPECT_NEAR(items.back()["params"][4].get<double>(), 38.6952, 1e-9);
        EXPECT_NEAR(items.back()["params"][5].get<double>(), -120.7001, 1e-9);
        std::vector<std::pair<double, double>> cameraOn;
        int pictures = 0;
        int closingHolds = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const int command = items[i]["command"];
            if (command == 195) cameraOn.emplace_back(items[i]["params"][4], items[i]["params"][5]);
            if (command == 2000) ++pictures;
            if (command == 19 && items[i]["params"][0] == 60.0) ++closingHolds;
            // No more than one command between two navigation items, or the autopilot runs
            // ahead of the mission.
            if (i > 0 && command >= 176 && items[i - 1]["command"].get<int>() >= 176) {
                ADD_FAILURE() << "two commands in a row at item " << i;
            }
        }
        EXPECT_EQ(pictures, 5 * static_cast<int>(fires.size()));
        EXPECT_EQ(closingHolds, static_cast<int>(fires.size()));
        ASSERT_EQ(cameraOn.size(), fires.size());
        const std::vector<std::vector<std::string>> rows = [] {
            std::vector<std::vector<std::string>> cells;
            for (const std::string& line : split(kFires, '\n')) cells.push_back(split(line, ','));
            return cells;
        }();
        for (std::size_t k = 0; k < fires.size(); ++k) {
            const std::vector<std::string>& fire = rows[static_cast<std::size_t>(std::stoi(fires[k]))];
            EXPECT_NEAR(cameraOn[k].first, std::stod(fire[2]), 1e-9) << "fire " << fires[k];
            EXPECT_NEAR(cameraOn[k].second, std::stod(fire[1]), 1e-9) << "fire " << fires[k];
        }
    }
    EXPECT_EQ(flown, (std::multiset<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_GE(sorties, 2u) << "the battery should not carry all eight fires at once";
    EXPECT_NE(run.out.find(std::to_string(sorties) + " sorties fly 8 of 9 fires, 1 left out"), std::string::npos)
        << run.out;

    // The overview: every fire by what became of it, each sortie's flight in a line of its own.
    const std::string svg = readFile(scratch_ / "sorties.svg");
    EXPECT_NE(svg.find("9 fires, 8 flown in " + std::to_string(sorties) + " sorties, 1 left out, 0 not planned"),
              std::string::npos);
    const std::size_t group = svg.find("<g id=\"sorties\">");
    ASSERT_NE(group, std::string::npos);
    std::size_t lines = 0;
    for (std::size_t at = svg.find("<polyline", group); at < svg.find("</g>", group);
         at = svg.find("<polyline", at + 1))
        ++lines;
    EXPECT_EQ(lines, sorties);
    for (std::size_t s = 1; s <= sorties; ++s)
        EXPECT_NE(svg.find(">sortie " + std::to_string(s) + "<"), std::string::npos);
    EXPECT_NE(svg.find("left out (no sortie reaches it) 1"), std::string::npos);
}

// The planner picks each fire's entry from the flight around it: the route a sortie flies is the
// one the planner plans for that fire from the previous fire's closing point to the next fire.
TEST_F(Sorties, EachFireFliesThePlannersRouteFromThePreviousClosingPointToTheNextFire) {
    // Reads the sorties back as points and lines, then rebuilds for each fire a mission of its own
    // from its neighbours in the sortie, plans it in a separate run and compares the two routes
    // point by point.
    const Outcome run = plan({"--closing-hold", "60", "-o", (scratch_ / "sorties.geojson").string()});
    ASSERT_EQ(run.status, 1) << run.err;
    const firepoint::testing::VectorFileRead back = readVectorFile(scratch_ / "sorties.geojson");
    ASSERT_TRUE(back.opened);

    // Points by sortie and order; the sortie lines by sortie.
    std::map<int, std::map<int, std::vector<const FeatureRead*>>> routes;
    // Both maps hold pointers into back.features, so back must stay alive and unchanged while they
    // are used.
    std::map<int, const FeatureRead*> flights;
    for (const FeatureRead& feature : back.features) {
        const int sortie = std::stoi(feature.field("sortieId"));
        const int order = std::stoi(feature.field("order"));
        if (feature.geometry == wkbPoint) routes[sortie][order].push_back(&feature);
        // The line with order 0 is taken as the sortie's whole flight, from base to base; lines
        // with another order are passed over.
        if (feature.geometry == wkbLineString && order == 0) flights[sortie] = &feature;
    }
    ASSERT_FALSE(routes.empty());
    int checked = 0;
    for (const auto& [sortie, fires] : routes) {
        SCOPED_TRACE("sortie " + std::to_string(sortie));
        ASSERT_EQ(flights.count(sortie), 1u);
        const FeatureRead& flight = *flights.at(sortie);
        EXPECT_NEAR(flight.vertices.front()[0], -120.7001, 1e-7);
        EXPECT_NEAR(flight.vertices.back()[1], 38.6952, 1e-7);
        // The map is sorted by order, so its first entry is the first fire flown. The choice of
        // neighbours below relies on this.
        EXPECT_EQ(fires.begin()->first, 1);
        // An iterator rather than a range loop, since each fire needs the one before it and the
        // one after it.
        for (auto at = fires.begin(); at != fires.end(); ++at) {
            const std::vector<const FeatureRead*>& route = at->second;
            ASSERT_EQ(route.size(), 11u);
            std::ostringstream mission;
            // 17 significant digits carry a double through text unchanged. The stream's default of
            // 6 would turn -120.6723 into -120.672, some 26 m away, and the routes would no longer
            // match.
            mission.precision(17);
            const auto position = [&mission](const FeatureRead& point) {
                mission << "[" << point.vertices[0][0] << ", " << point.vertices[0][1] << ", " << point.vertices[0][2]
                        << "]";
            };
            const std::string id = route.front()->field("fireId");
            const std::vector<std::string> fire =
                split(split(kFires, '\n')[static_cast<std::size_t>(std::stoi(id))], ',');
            mission << R"({"name": "fire )" << id << R"(", "fire": [)" << fire[1] << ", " << fire[2] << ", " << fire[3]
                    << R"(], "origin": )";
            // The first fire is approached from the base. Each later one starts from the last
            // point of the previous route, its closing point, which relies on the points being
            // kept in the order they were read.
            if (at == fires.begin()) {
                mission << "[-120.7001, 38.6952, 540.0]";
            } else {
                position(*std::prev(at)->second.back());
            }
            mission << R"(, "destination": )";
            const auto next = std::next(at);
            if (next == fires.end()) {
                mission << "[-120.7001, 38.6952, 540.0]";
            } else {
                // The destination is the next fire's own position, not the entry point of its
                // route. After the last fire it is the base.
                const std::string nextId = next->second.front()->field("fireId");
                const std::vector<std::string> nextFire =
                    split(split(kFires, '\n')[static_cast<std::size_t>(std::stoi(nextId))], ',');
                mission << "[" << nextFire[1] << ", " << nextFire[2] << ", " << nextFire[3] << "]";
            }
            // These values repeat those of kTemplate. A change there must be made here too, or the
            // two runs plan different routes.
            mission << R"(, "relativeHeight": 150, "vehicle": {"minTurnAngle": 30},
                "properties": {"rectWidth": 120, "rectHeight": 80, "rectRotate": 0, "rectClockwise": true}})";
            writeFile(scratch_ / "alone.json", mission.str());
            const Outcome alone =
                runProgram(kProgram, {(scratch_ / "alone.json").string(), "-o", (scratch_ / "alone.geojson").string()},
                           {}, scratch_);
            ASSERT_EQ(alone.status, 0) << alone.err;
            const firepoint::testing::VectorFileRead ownFile = readVectorFile(scratch_ / "alone.geojson");
            const std::vector<const FeatureRead*> own = ownFile.ofType(wkbPoint);
            ASSERT_EQ(own.size(), 11u);
            for (std::size_t i = 0; i < 11; ++i) {
                SCOPED_TRACE("fire " + id + ", point " + route[i]->field("name"));
                EXPECT_EQ(route[i]->field("name"), own[i]->field("name"));
                // One tolerance serves degrees and metres: 1e-6 is about 0.11 m on the ground in
                // latitude, but a thousandth of a millimetre in height.
                for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(route[i]->vertices[0][c], own[i]->vertices[0][c], 1e-6);
            }
            ++checked;
        }
    }
    // Shows that the loops really covered all eight reachable fires, and did not pass because some
    // were absent from the file.
    EXPECT_EQ(checked, 8);
}

// A ridge of 800 m between two fires whose routes fly at 750 m: the flight from one closing point
// to the next fire climbs over the closing point above the ridge, flies level and comes down, as
// the planner's terrain check of that fire's transit has it; every leg of the mission clears the
// terrain by the minimum, sampled along it against the raster's own bilinear heights.
TEST_F(Sorties, TheFlightFromFireToFireClearsARidgeBetweenThem) {
    // The raster reaches from -120.720 to -120.600 and from 38.720 down to 38.680, which holds the
    // base and both fires with a margin around them.
    constexpr double kWest = -120.720;
    constexpr double kNorth = 38.720;
    constexpr double kCell = 0.001;
    constexpr int kColumns = 120;
    constexpr int kRows = 40;
    // The ridge is columns 77 to 82, with centres from -120.6425 to -120.6375, midway between the
    // fires. The bounds lie 0.0001 degrees outside those centres, so rounding cannot add or drop a
    // column. The row is ignored: the ridge crosses the whole raster and cannot be flown around
    // within it.
    const auto cellHeight = [](int column, int) {
        const double centre = kWest + (column + 0.5) * kCell;
        return centre > -120.6426 && centre < -120.6374 ? 800.0 : 600.0;
    };
    const fs::path dem = scratch_ / "ridge.tif";
    firepoint::testing::writeTestRaster(dem.string(), 4326, kWest, kNorth, kCell, kColumns, kRows, cellHeight);
    // Bilinear between cell centres, as the terrain model reads the raster.
    const auto terrain = [&](double longitude, double latitude) {
        // The half cell moves the origin to the centre of the first cell. At longitude -120.643, x
        // is 77 - 0.5 = 76.5, so columns 76 (600 m) and 77 (800 m) weigh half each and the terrain
        // is 700 m.
        const double x = (longitude - kWest) / kCell - 0.5;
        const double y = (kNorth - latitude) / kCell - 0.5;
        const int c = static_cast<int>(std::floor(x));
        const int r = static_cast<int>(std::floor(y));
        const double fx = x - c;
        const double fy = y - r;
        return (1 - fx) * (1 - fy) * cellHeight(c, r) + fx * (1 - fy) * cellHeight(c + 1, r) +
               (1 - fx) * fy * cellHeight(c, r + 1) + fx * fy * cellHeight(c + 1, r + 1);
    };
    // The base stands at the 600 m of the flat terrain, so 150 m above it is 750 m, below the
    // ridge. An endurance of 120 replaces the 40 of kTemplate, to let both fires share one sortie.
    writeFile(scratch_ / "base.json", R"({
      "origin": [-120.7000, 38.7000, 600.0], "destination": [-120.7000, 38.7000, 600.0],
      "relativeHeight": 150, "vehicle": { "minTurnAngle": 30, "endurance": 120 },
      "properties": { "rectWidth": 120, "rectHeight": 80, "rectRotate": 0, "rectClockwise": true }})");
    writeFile(scratch_ / "fires.csv", "name,longitude,latitude\nwest,-120.6600,38.7000\neast,-120.6200,38.7000\n");
    const Outcome run =
        plan({"--dem", dem.string(), "--closing-hold", "30", "-o", (scratch_ / "sorties/{sortieId}.plan").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::map<std::string, std::string>> index = readCsv(scratch_ / "sorties/index.csv");
    ASSERT_EQ(index.size(), 1u);
    // With the fires in separate sorties no leg would cross from one to the other, and the ridge
    // would go unchecked.
    ASSERT_EQ(split(index.front().at("fireIds"), ';').size(), 2u);

    const Json items = Json::parse(readFile(scratch_ / "sorties/1.plan"))["mission"]["items"];
    std::vector<std::array<double, 3>> flown;
    for (const Json& item : items) {
        const int command = item["command"];
        // Takes the items whose positions make up the flight, stored longitude first as terrain()
        // expects. The landing, 21, is left out because it goes down to the ground, where no
        // clearance can hold.
        if (command == 22 || command == 16 || command == 19) {
            flown.push_back({item["params"][5].get<double>(), item["params"][4].get<double>(), item["params"][6]});
        }
    }
    // Without this check a nearly empty mission could pass: with fewer than two points the loop
    // does not run and least stays at 1e9.
    ASSERT_GE(flown.size(), 24u);
    double least = 1e9;
    for (std::size_t i = 1; i < flown.size(); ++i) {
        // 401 samples, both ends included. On a leg as long as the 0.04 degrees between the fires
        // they lie 0.0001 degrees apart, ten to a raster cell.
        for (int step = 0; step <= 400; ++step) {
            const double t = step / 400.0;
            const double longitude = flown[i - 1][0] + t * (flown[i][0] - flown[i - 1][0]);
            const double latitude = flown[i - 1][1] + t * (flown[i][1] - flown[i - 1][1]);
            const double height = flown[i - 1][2] + t * (flown[i][2] - flown[i - 1][2]);
            least = std::min(least, height - terrain(longitude, latitude));
        }
    }
    // The minimum clearance is 30 m; along a leg the straight line between its ends and the
    // geodesic differ by millimetres here.
    EXPECT_GE(least, 30.0 - 0.05);
}

// Fires a few hundred metres apart leave a fixed-wing aircraft no room to glide down between
// them; it does not land there, so they still share a sortie, with the one landing at the base.
TEST_F(Sorties, AFixedWingAircraftFliesOnBetweenFiresTooCloseToLandBetween) {
    std::string fixedWing = kTemplate;
    // 15 is the length of the text searched for. If kTemplate changes so that it is not found,
    // replace throws std::out_of_range and the test fails instead of flying a multirotor.
    fixedWing.replace(fixedWing.find(R"("endurance": 40)"), 15, R"("endurance": 90, "type": "fixedwing")");
    writeFile(scratch_ / "base.json", fixedWing);
    writeFile(scratch_ / "fires.csv",
              "name,longitude,latitude,height\na,-120.6700,38.7000,540\nb,-120.6650,38.7030,540\n"
              "c,-120.6600,38.7000,540\n");
    const Outcome run = plan({"--closing-hold", "60", "-o", (scratch_ / "sorties/{sortieId}.plan").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::map<std::string, std::string>> index = readCsv(scratch_ / "sorties/index.csv");
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(split(index.front().at("fireIds"), ';').size(), 3u);
    const Json items = Json::parse(readFile(scratch_ / "sorties/1.plan"))["mission"]["items"];
    // Counts over all items, since looking at the last one alone would not show a landing between
    // two fires.
    const auto landings =
        std::count_if(items.begin(), items.end(), [](const Json& item) { return item["command"] == 21; });
    EXPECT_EQ(landings, 1);
    EXPECT_EQ(items.back()["command"], 21);
}

TEST_F(Sorties, UsageAndBatteryErrorsStopBeforeAnyOutput) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        const char* message;
    };
    const std::string missions = (scratch_ / "out/{sortieId}.plan").string();
    const Case cases[] = {
        {"a mission without the sortie's number", {"-o", (scratch_ / "out/one.plan").string()}, "{sortieId}"},
        {"missions named by fire", {"-o", (scratch_ / "out/{fireId}.plan").string()}, "not {fireId}"},
        {"a vector file named by sortie",
         {"-o", (scratch_ / "out/{sortieId}.geojson").string()},
         ".plan or .waypoints"},
        {"the number in the folder", {"-o", (scratch_ / "{sortieId}/a.plan").string()}, "not in their folder"},
        {"a negative hold", {"--closing-hold", "-5", "-o", missions}, "seconds from 0 to 65535"},
        {"no battery", {"--endurance", "0", "-o", missions}, "minutes of flight from 1 to 1440"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome run = plan(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(scratch_ / "out"));
    }

    const Outcome withoutSorties =
        runProgram(kProgram,
                   {"--fires", (scratch_ / "fires.csv").string(), "--mission", (scratch_ / "base.json").string(),
                    "--closing-hold", "60", "-o", (scratch_ / "out.geojson").string()},
                   {}, scratch_);
    EXPECT_EQ(withoutSorties.status, 2);
    EXPECT_NE(withoutSorties.err.find("give --sorties too"), std::string::npos) << withoutSorties.err;

    std::string noBattery = kTemplate;
    noBattery.replace(noBattery.find(R"(, "endurance": 40)"), 17, "");
    writeFile(scratch_ / "base.json", noBattery);
    const Outcome run = plan({"-o", missions});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--sorties needs the battery"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(scratch_ / "out"));
}

// A missions' folder that is a file is told before any fire is planned, for sorties as for
// missions per fire.
TEST_F(Sorties, AMissionFolderThatIsAFileStopsTheRunBeforePlanning) {
    writeFile(scratch_ / "afile", "an operator's notes\n");
    // A fire that planning would name, had it begun.
    writeFile(scratch_ / "fires.csv", std::string(kFires) + "f,-120.6,north,600\n");
    for (const char* pattern : {"afile/{sortieId}.plan", "afile/{fireId}.plan"}) {
        SCOPED_TRACE(pattern);
        std::vector<std::string> arguments{"--fires",   (scratch_ / "fires.csv").string(),
                                           "--mission", (scratch_ / "base.json").string(),
                                           "-o",        (scratch_ / pattern).string()};
        if (std::string(pattern).find("sortieId") != std::string::npos) arguments.emplace_back("--sorties");
        const Outcome run = runProgram(kProgram, arguments, {}, scratch_);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("cannot make the folder " + (scratch_ / "afile").string() + ": Not a directory"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("row "), std::string::npos) << "a fire was planned first: " << run.err;
        EXPECT_EQ(readFile(scratch_ / "afile"), "an operator's notes\n");
    }
}

// Sorties go to their folder by the rules of every batch's missions: an earlier run's sorties
// that this run did not write are moved aside, not left beside the new ones to be flown.
TEST_F(Sorties, AnEarlierRunsSortiesThisRunDidNotWriteAreMovedAside) {
    fs::create_directories(scratch_ / "sorties");
    for (const char* old : {"97.plan", "98.plan"}) writeFile(scratch_ / "sorties" / old, "an earlier sortie\n");
    writeFile(scratch_ / "sorties/notes.txt", "not a mission\n");

    const Outcome run = plan({"--closing-hold", "60", "-o", (scratch_ / "sorties/{sortieId}.plan").string()});
    ASSERT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("moved 2 missions this run did not plan (97.plan, 98.plan) aside into"), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(scratch_ / "sorties/97.plan"));
    EXPECT_FALSE(fs::exists(scratch_ / "sorties/98.plan"));
    EXPECT_TRUE(fs::exists(scratch_ / "sorties/notes.txt"));
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(scratch_ / "sorties")) {
        if (entry.path().filename().string().rfind("superseded-", 0) == 0) aside.push_back(entry.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside.front() / "97.plan"), "an earlier sortie\n");
    EXPECT_TRUE(fs::exists(aside.front() / "98.plan"));
    EXPECT_TRUE(fs::exists(scratch_ / "sorties/1.plan"));
}

// A file the run reads is never written over: not by the index, not by a sortie's mission.
TEST_F(Sorties, TheFilesTheRunReadsAreNeverWrittenOver) {
    struct Case {
        const char* what;
        const char* fireList;
        const char* missionTemplate;
        const char* message;
    };
    const Case cases[] = {
        {"the list as the index", "m/index.csv", "base.json", "is the index this run writes"},
        {"the template as sortie 1's mission", "fires.csv", "m/1.plan", "would be written over by a sortie's mission"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(scratch_ / "m");
        fs::create_directories(scratch_ / "m");
        writeFile(scratch_ / c.fireList, kFires);
        writeFile(scratch_ / c.missionTemplate, kTemplate);
        const Outcome run = runProgram(
            kProgram,
            {"--fires", (scratch_ / c.fireList).string(), "--mission", (scratch_ / c.missionTemplate).string(),
             "--sorties", "--closing-hold", "60", "-o", (scratch_ / "m/{sortieId}.plan").string()},
            {}, scratch_);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(readFile(scratch_ / c.fireList), kFires);
        EXPECT_EQ(readFile(scratch_ / c.missionTemplate), kTemplate);
    }
}

// Fires refused before they are grouped are fires of the list all the same: in the index with
// the reason, and in the count.
TEST_F(Sorties, FiresNotPlannedAreInTheIndexAndTheCount) {
    writeFile(scratch_ / "fires.csv",
              "name,longitude,latitude,height\n"
              "a,-120.6723,38.6437,686.6\n"
              "no height,-120.7318,38.6437,\n"
              "pole,-120.7,95,600\n"
              "too high,-120.6532,38.7241,25000\n");
    const Outcome run = plan({"--closing-hold", "60", "-o", (scratch_ / "sorties/{sortieId}.plan").string()});
    ASSERT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find("1 sorties fly 1 of 4 fires, 0 left out, 3 not planned;"), std::string::npos) << run.out;

    const std::vector<std::map<std::string, std::string>> index = readCsv(scratch_ / "sorties/index.csv");
    ASSERT_EQ(index.size(), 4u);
    EXPECT_EQ(index[0].at("status"), "flown");
    EXPECT_EQ(index[0].at("fireIds"), "1");
    const std::pair<const char*, const char*> refused[] = {
        {"2", "gives no height"}, {"3", "latitude 95"}, {"4", "25000"}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(refused[i].first);
        EXPECT_EQ(index[i + 1].at("fireIds"), refused[i].first);
        EXPECT_EQ(index[i + 1].at("status"), "not planned");
        EXPECT_NE(index[i + 1].at("reason").find(refused[i].second), std::string::npos) << index[i + 1].at("reason");
    }
}

// A sortie CSV opens in GDAL and QGIS as the batch's does: as points with typed columns, beside
// the log of the run's messages.
TEST_F(Sorties, ASortieCsvHasItsColumnTypesReferenceSystemAndLog) {
    const Outcome run = plan({"--closing-hold", "60", "-o", (scratch_ / "sorties.csv").string()});
    ASSERT_EQ(run.status, 1) << run.err;
    const std::string header =
        readFile(scratch_ / "sorties.csv").substr(0, readFile(scratch_ / "sorties.csv").find('\n'));
    const std::vector<std::string> columns = split(header, ',');
    std::string types = readFile(scratch_ / "sorties.csvt");
    ASSERT_FALSE(types.empty());
    types.pop_back();
    const std::vector<std::string> typeList = split(types, ',');
    ASSERT_EQ(typeList.size(), columns.size()) << header << "\n" << types;
    const auto sortieId = std::find(columns.begin(), columns.end(), "sortieId") - columns.begin();
    EXPECT_EQ(typeList.at(static_cast<std::size_t>(sortieId)), "Integer64")
        << "one width with fireId and the route's own integers";
    EXPECT_EQ(typeList.front(), "CoordX");
    EXPECT_NE(readFile(scratch_ / "sorties.prj").find("WGS 84"), std::string::npos);
    EXPECT_NE(readFile(scratch_ / "sorties.csv.log").find("row 9 (fireId 9): not flown"), std::string::npos);

    // Opened without options, as QGIS opens it: points at the fires, with their sortie.
    const firepoint::testing::VectorFileRead read = readVectorFile(scratch_ / "sorties.csv");
    ASSERT_TRUE(read.opened);
    ASSERT_FALSE(read.features.empty());
    const FeatureRead& first = read.features.front();
    EXPECT_EQ(first.geometry, wkbPoint);
    ASSERT_EQ(first.vertices.size(), 1u);
    EXPECT_NEAR(first.vertices.front()[0], -120.7, 0.1);
    EXPECT_NEAR(first.vertices.front()[1], 38.7, 0.1);
    EXPECT_EQ(first.field("sortieId"), "1");
}

}  // namespace

namespace {

// Each fire's points as a sortie flies them: the time of arrival at every point grows along the
// whole sortie, from fire to fire, each fire's first point reached after the hold at the last
// one's closing point, and all of them before the landing. Arrival times counted per fire would
// give every fire after the first the first fire's times, or none.
TEST_F(Sorties, ArrivalTimesGrowAlongTheWholeSortieFromFireToFire) {
    constexpr double kHold = 60.0;
    const Outcome run = plan({"--closing-hold", "60", "-o", (scratch_ / "sorties.geojson").string()});
    ASSERT_EQ(run.status, 1) << run.err;
    const firepoint::testing::VectorFileRead back = readVectorFile(scratch_ / "sorties.geojson");
    ASSERT_TRUE(back.opened);
    // Arrival times by sortie and order, in the order the points were written; the flight times.
    std::map<int, std::map<int, std::vector<double>>> arrivals;
    std::map<int, double> flightTimes;
    for (const FeatureRead& feature : back.features) {
        const int sortie = std::stoi(feature.field("sortieId"));
        const int order = std::stoi(feature.field("order"));
        if (feature.geometry == wkbPoint) arrivals[sortie][order].push_back(std::stod(feature.field("arrivalTime")));
        if (feature.geometry == wkbLineString && order == 0)
            flightTimes[sortie] = std::stod(feature.field("flightTime"));
    }
    std::size_t multiFireSorties = 0;
    for (const auto& [sortie, fires] : arrivals) {
        SCOPED_TRACE("sortie " + std::to_string(sortie));
        ASSERT_EQ(flightTimes.count(sortie), 1u);
        multiFireSorties += fires.size() > 1 ? 1 : 0;
        double last = 0.0;
        for (const auto& [order, times] : fires) {
            SCOPED_TRACE("fire " + std::to_string(order) + " of the sortie");
            ASSERT_EQ(times.size(), 11u);
            // The first point is reached after the take-off, or after the previous fire's hold.
            EXPECT_GT(times.front(), last + (order == 1 ? 0.0 : kHold));
            for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i], times[i - 1]) << "point " << i;
            last = times.back();
        }
        EXPECT_LT(last + kHold, flightTimes.at(sortie));
    }
    EXPECT_GE(multiFireSorties, 1u) << "no sortie flies two fires: nothing was checked from fire to fire";
}

// A winged aircraft circles wherever it changes height or holds: over a closing point to climb
// to the next fire's route, at every hold of the loop, on the landing approach. Every such circle
// turns the loop's way (a negative radius counter-clockwise), on the climbs between fires and on
// the approach as on the loop.
TEST_F(Sorties, EveryCircleOfAWingedSortieTurnsTheLoopsWay) {
    struct Case {
        const char* type;
        bool clockwise;
    };
    const Case cases[] = {{"fixedwing", true}, {"fixedwing", false}, {"quadplane", true}, {"quadplane", false}};
    // The second fire's route lies 160 m above the first's closing point: the aircraft circles up
    // over that point, between the fires.
    writeFile(scratch_ / "fires.csv",
              "name,longitude,latitude,height\na,-120.6700,38.7000,540\nb,-120.6400,38.7050,700\n");
    for (const Case& c : cases) {
        const std::string what = std::string(c.type) + (c.clockwise ? ", clockwise" : ", counter-clockwise");
        SCOPED_TRACE(what);
        std::string winged = kTemplate;
        winged.replace(winged.find(R"("endurance": 40)"), 15,
                       std::string(R"("endurance": 120, "type": ")") + c.type + "\"");
        if (!c.clockwise) winged.replace(winged.find(R"("rectClockwise": true)"), 21, R"("rectClockwise": false)");
        writeFile(scratch_ / "base.json", winged);
        fs::remove_all(scratch_ / "sorties");
        const Outcome run = plan({"--closing-hold", "60", "-o", (scratch_ / "sorties/{sortieId}.plan").string()});
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(readCsv(scratch_ / "sorties/index.csv").size(), 1u) << "both fires in one sortie";
        const Json items = Json::parse(readFile(scratch_ / "sorties/1.plan"))["mission"]["items"];

        const double sense = c.clockwise ? 1.0 : -1.0;
        int camerasSet = 0;
        bool cameraReleased = false;
        int climbsBetweenFires = 0;
        int approachCircles = 0;
        int holds = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const int command = items[i]["command"];
            const Json& params = items[i]["params"];
            if (command == 195) {
                ++camerasSet;
                cameraReleased = false;
            }
            if (command == 197) cameraReleased = true;
            // LOITER_TIME keeps its radius in param3, LOITER_TO_ALT in param2; LOITER_UNLIM and
            // LOITER_TURNS in param3.
            if (command == 19 || command == 17 || command == 18) {
                ++holds;
                EXPECT_GT(sense * params[2].get<double>(), 0.0) << "item " << i << ", command " << command;
            }
            if (command == 31) {
                EXPECT_GT(sense * params[1].get<double>(), 0.0) << "item " << i << ", circling to a height";
                if (camerasSet == 2 && !cameraReleased && items[i - 1]["command"] == 195) ++climbsBetweenFires;
                if (cameraReleased && camerasSet == 2) ++approachCircles;
            }
        }
        EXPECT_EQ(camerasSet, 2);
        EXPECT_GE(holds, 2);
        EXPECT_EQ(climbsBetweenFires, 1) << "no circle up over the first fire's closing point";
        EXPECT_GE(approachCircles, 1) << "no circle on the landing approach";
    }
}

}  // namespace
